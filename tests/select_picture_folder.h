/*
 * Sets up scratch files for tests: the writing methods take a name relative to the folder, create
 * the entry and return its full path, which the reading and permission methods find again by the
 * same name. The paths are plain strings, so the object must outlive their use.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include "codec/bmp_writer.h"
#include "codec/jpeg_writer.h"
#include "core/image.h"

namespace lumivex::testing {

// A folder made for one test and removed with everything in it afterwards; its pictures are
// written with the program's own writers.
class PictureFolder {
  public:
    PictureFolder() {
        if (!folder_.isValid()) {
            qFatal("cannot make a scratch folder");
        }
        // As the program sees it after changing into it: symbolic links resolved.
        path_ = QDir(folder_.path()).canonicalPath();
    }

    const QString& path() const { return path_; }
    QString path(const QString& name) const { return path_ + QLatin1Char('/') + name; }

    // The writer takes a byte string, so encodeName converts the path to the file system's own
    // encoding.
    QString bmp(const QString& name, const Image& image) const {
        writeBmp(image, QFile::encodeName(path(name)).toStdString());
        return path(name);
    }
    QString jpeg(const QString& name, const Image& image) const {
        writeJpeg(image, QFile::encodeName(path(name)).toStdString());
        return path(name);
    }
    // WriteOnly truncates, so an existing file of this name is replaced; a short write is as fatal
    // as a failed open.
    QString bytes(const QString& name, const QByteArray& content) const {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qFatal("cannot write %s", qPrintable(path(name)));
        }
        return path(name);
    }
    // Missing parents are made too, and an existing folder is accepted.
    QString folder(const QString& name) const {
        if (!QDir(path_).mkpath(name)) {
            qFatal("cannot make %s", qPrintable(path(name)));
        }
        return path(name);
    }
    // A file that cannot be opened reads as empty; exists() tells a missing one from an empty one.
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFile::exists(path(name)); }
    void makeReadOnly(const QString& name) const {
        QFile::setPermissions(path(name), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }

  private:
    QTemporaryDir folder_;
    QString path_;
};

}  // namespace lumivex::testing
