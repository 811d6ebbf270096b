/*
 * Reduces the system's mount list to the roots worth browsing and finds the one a path lies under.
 * mountedRoots gathers the facts about each mount, and browsableRoots filters, merges and sorts
 * them from those facts alone. Finding duplicates and matching in rootHolding both depend on the
 * paths having lost their trailing slashes. totalBytes stands apart and asks the system directly.
 */
#include "select/mounted_roots.h"

#include <sys/statvfs.h>

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <array>
#include <string_view>

namespace lumivex {

namespace {

const QString kTopRoot = QStringLiteral("/");

// Kernel and runtime file systems, memory-backed scratch space, and the read-only images that
// package systems mount for each installed program (squashfs).
bool isPseudoFileSystem(const QByteArray& type) {
    static constexpr std::array<std::string_view, 27> kPseudo = {
        "autofs",          "binfmt_misc", "bpf",    "cgroup",     "cgroup2",
        "configfs",        "debugfs",     "devpts", "devtmpfs",   "efivarfs",
        "fusectl",         "hugetlbfs",   "mqueue", "nsfs",       "proc",
        "pstore",          "ramfs",       "rootfs", "rpc_pipefs", "securityfs",
        "selinuxfs",       "sysfs",       "tmpfs",  "tracefs",    "squashfs",
        "fuse.gvfsd-fuse", "fuse.portal"};
    // The whole name is compared, so "fuse.sshfs" stays while "fuse.portal" is left out.
    const std::string_view name(type.constData(), static_cast<std::size_t>(type.size()));
    return std::find(kPseudo.begin(), kPseudo.end(), name) != kPseudo.end();
}

QString cleanRootPath(const QString& path) {
    QString clean = path;
    // "/mnt/usb//" becomes "/mnt/usb"; the size test keeps "/" from becoming empty.
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/'))) {
        clean.chop(1);
    }
    return clean;
}

bool holds(const QString& root, const QString& path) {
    // "/" is its own separator: the test below would look for a second slash and find the "h" of
    // "/home".
    if (root == kTopRoot) {
        return path.startsWith(kTopRoot);
    }
    // The slash test keeps siblings apart: "/mnt/usb" holds "/mnt/usb/a" but not "/mnt/usb2".
    // Equality comes first because root.size() would then be past the path's last character.
    return path == root || (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/'));
}

}  // namespace

std::vector<MountedRoot> browsableRoots(const std::vector<MountedVolume>& volumes) {
    std::vector<MountedRoot> roots;
    for (const MountedVolume& volume : volumes) {
        if (!volume.isDirectory || isPseudoFileSystem(volume.fileSystemType) ||
            !volume.path.startsWith(kTopRoot)) {
            continue;
        }
        MountedRoot root{cleanRootPath(volume.path),
                         volume.label.isEmpty() ? QFile::decodeName(volume.device) : volume.label,
                         volume.fileSystemType};
        // A later mount of the same path hides the earlier one.
        const auto same = std::find_if(roots.begin(), roots.end(),
                                       [&](const MountedRoot& r) { return r.path == root.path; });
        if (same != roots.end()) {
            *same = root;
        } else {
            roots.push_back(root);
        }
    }
    // A "/" on a filtered type such as tmpfs was skipped above. It is added here without name or
    // type, so that rootHolding finds a root for every absolute path.
    if (std::none_of(roots.begin(), roots.end(),
                     [](const MountedRoot& r) { return r.path == kTopRoot; })) {
        roots.push_back({kTopRoot, QString(), QByteArray()});
    }
    std::sort(roots.begin(), roots.end(), [](const MountedRoot& a, const MountedRoot& b) {
        if ((a.path == kTopRoot) != (b.path == kTopRoot)) {
            return a.path == kTopRoot;
        }
        return a.path < b.path;
    });
    return roots;
}

std::vector<MountedRoot> mountedRoots() {
    std::vector<MountedVolume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        volumes.push_back({storage.rootPath(), storage.fileSystemType(), storage.name(),
                           storage.device(), QFileInfo(storage.rootPath()).isDir()});
    }
    return browsableRoots(volumes);
}

QString rootHolding(const QString& path, const std::vector<MountedRoot>& roots) {
    QString best;
    for (const MountedRoot& root : roots) {
        // Nested mounts can both hold a path: for "/mnt/usb/a", "/mnt/usb" wins over "/" by its
        // length, whatever the order of the roots.
        if (holds(root.path, path) && root.path.size() > best.size()) {
            best = root.path;
        }
    }
    return best;
}

std::optional<std::uint64_t> totalBytes(const QString& root) {
    struct statvfs info {};
    if (statvfs(QFile::encodeName(root).constData(), &info) != 0) {
        return std::nullopt;
    }
    // f_blocks counts units of f_frsize, not of f_bsize. It is widened before the product, so
    // 2,000,000 blocks of 4096 give 8,192,000,000 even where the fields have 32 bits.
    return static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
}

}  // namespace lumivex
