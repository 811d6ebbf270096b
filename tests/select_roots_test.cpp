/*
 * Checks how a list of mounted volumes becomes the list of roots a user can browse, and how a path
 * is matched to the root it lies under. Both use invented mount tables, so the results do not
 * depend on the machine. Only the last test asks the running system, and it checks just what holds
 * on any such machine: that "/" is mounted, comes first and has a size.
 */
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "select/mounted_roots.h"

using lumivex::MountedRoot;
using lumivex::MountedVolume;

using Volumes = std::vector<MountedVolume>;
// Lets the volume list travel in a test table column; QFETCH must name the same type to take it
// out again.
Q_DECLARE_METATYPE(Volumes)

namespace {

// Each root as "path [volume name] type".
QStringList described(const std::vector<MountedRoot>& roots) {
    // Text lines let one QCOMPARE cover path, name, type and order together, and print readably on
    // failure.
    QStringList lines;
    for (const MountedRoot& root : roots) {
        lines << root.path + " [" + root.volumeName + "] " +
                     QString::fromLatin1(root.fileSystemType);
    }
    return lines;
}

std::vector<MountedRoot> rootsAt(const QStringList& paths) {
    std::vector<MountedRoot> roots;
    for (const QString& path : paths) {
        // The matching test compares paths alone, so the empty name and the type are filler.
        roots.push_back({path, QString(), "ext4"});
    }
    return roots;
}

}  // namespace

class SelectRootsTest : public QObject {
    Q_OBJECT

  private slots:
    void rootsAreTheMountsOfRealFileSystems_data();
    void rootsAreTheMountsOfRealFileSystems();
    void rootOfAPathIsTheLongestRootAboveIt_data();
    void rootOfAPathIsTheLongestRootAboveIt();
    void sizeQueryAnswersForAMountedRootOnly();
};

void SelectRootsTest::rootsAreTheMountsOfRealFileSystems_data() {
    QTest::addColumn<Volumes>("volumes");
    QTest::addColumn<QStringList>("roots");
    // A volume is written as path, type, name and device. Where the name is empty the device
    // stands in for it, so "/" shows /dev/vda1 while /home shows its own name. Type decides what
    // is left out: the squashfs goes although it has a device.
    QTest::newRow("kernel and runtime file systems left out")
        << Volumes{{"/", "ext4", "", "/dev/vda1"},
                   {"/proc", "proc", "", "proc"},
                   {"/sys", "sysfs", "", "sysfs"},
                   {"/sys/fs/cgroup", "cgroup2", "", "cgroup2"},
                   {"/dev/shm", "tmpfs", "", "tmpfs"},
                   {"/run/user/1000", "tmpfs", "", "tmpfs"},
                   {"/tmp", "tmpfs", "", "tmpfs"},
                   {"/snap/core/1", "squashfs", "", "/dev/loop0"},
                   {"/home", "ext4", "home", "/dev/vda2"},
                   {"/run/media/ann/USB", "vfat", "USB", "/dev/sdb1"}}
        << QStringList(
               {"/ [/dev/vda1] ext4", "/home [home] ext4", "/run/media/ann/USB [USB] vfat"});
    // Plain path order would also put "/" first here; the input is unsorted so that keeping the
    // mount order fails.
    QTest::newRow("/ first, the rest by path")
        << Volumes{{"/zeta", "xfs", "", "z"}, {"/", "btrfs", "", "r"}, {"/alpha", "xfs", "", "a"}}
        << QStringList({"/ [r] btrfs", "/alpha [a] xfs", "/zeta [z] xfs"});
    // An overlay is kept as root although it has no disk behind it, as containers need.
    QTest::newRow("network share by its name")
        << Volumes{{"/", "overlay", "", "overlay"}, {"/net/pics", "nfs4", "", "server:/pics"}}
        << QStringList({"/ [overlay] overlay", "/net/pics [server:/pics] nfs4"});
    // The fifth value is false for a mount point that is not a directory; the other rows leave it
    // at its default.
    QTest::newRow("a file mounted over a file is no root")
        << Volumes{{"/", "ext4", "", "d"}, {"/etc/hosts", "ext4", "", "d", false}}
        << QStringList({"/ [d] ext4"});
    // One entry per path remains, with the type and name of the later mount: nfs and srv:/x, not
    // ext4 and old.
    QTest::newRow("the last mount of a path hides the earlier")
        << Volumes{{"/", "ext4", "", "d"},
                   {"/data", "ext4", "old", "d2"},
                   {"/data", "nfs", "", "srv:/x"}}
        << QStringList({"/ [d] ext4", "/data [srv:/x] nfs"});
    QTest::newRow("trailing separator dropped")
        << Volumes{{"/", "ext4", "", "d"}, {"/media/cd/", "iso9660", "DISC", "/dev/sr0"}}
        << QStringList({"/ [d] ext4", "/media/cd [DISC] iso9660"});
    // Without a mounted "/" in the input one is added with empty name and type, which explains the
    // trailing space. The root list is therefore never empty.
    QTest::newRow("/ always there")
        << Volumes{{"/proc", "proc", "", "proc"}} << QStringList({"/ [] "});
}

void SelectRootsTest::rootsAreTheMountsOfRealFileSystems() {
    QFETCH(Volumes, volumes);
    QFETCH(QStringList, roots);
    QCOMPARE(described(lumivex::browsableRoots(volumes)), roots);
}

void SelectRootsTest::rootOfAPathIsTheLongestRootAboveIt_data() {
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    const QStringList roots = {"/", "/home", "/home/ann/mnt"};
    QTest::newRow("below a root") << roots << "/home/ann"
                                  << "/home";
    QTest::newRow("a root itself") << roots << "/home"
                                   << "/home";
    // A match must end at a separator: /homework begins with the text /home but lies under "/".
    QTest::newRow("name that only starts like a root") << roots << "/homework"
                                                       << "/";
    QTest::newRow("below the deepest root") << roots << "/home/ann/mnt/x"
                                            << "/home/ann/mnt";
    QTest::newRow("top") << roots << "/"
                         << "/";
    // Without "/" among the roots nothing may match, and the answer is an empty string.
    QTest::newRow("no root above") << QStringList({"/data"}) << "/etc"
                                   << "";
}

void SelectRootsTest::rootOfAPathIsTheLongestRootAboveIt() {
    QFETCH(QStringList, roots);
    QFETCH(QString, path);
    QFETCH(QString, root);
    QCOMPARE(lumivex::rootHolding(path, rootsAt(roots)), root);
}

void SelectRootsTest::sizeQueryAnswersForAMountedRootOnly() {
    const std::optional<std::uint64_t> size = lumivex::totalBytes("/");
    QVERIFY(size.has_value());
    QVERIFY(*size > 0);
    const QTemporaryDir scratch;
    // A path that does not exist must give no value, so that a failed query cannot be taken for a
    // size of 0.
    QVERIFY(!lumivex::totalBytes(scratch.path() + "/missing").has_value());

    const std::vector<MountedRoot> mounted = lumivex::mountedRoots();
    // front() needs a non-empty list, which the rule that "/" is always present provides.
    QCOMPARE(mounted.front().path, QString("/"));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SelectRootsTest)
#include "select_roots_test.moc"
