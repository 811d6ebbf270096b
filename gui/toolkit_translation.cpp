#include "gui/toolkit_translation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lumivex {

namespace {

// The file list's columns of size and date, which the toolkit writes by the system's locale,
// written by the program's; and the type of a folder, which the toolkit's translation lacks.
class ProgramLocaleColumns : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        enum { kSize = 1, kType = 2, kModified = 3 };
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files != nullptr) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kModified) {
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            }
            if (index.column() == kSize && !files->isDir(source)) {
                return QLocale().formattedDataSize(files->size(source));
            }
            if (index.column() == kType && files->isDir(source)) {
                return QStringLiteral("文件夹");
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Gives every file dialog drawn by the toolkit those columns, before it first shows.
class FileDialogColumns : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            auto* dialog = qobject_cast<QFileDialog*>(watched);
            if (dialog != nullptr && dialog->proxyModel() == nullptr &&
                dialog->findChild<QFileSystemModel*>() != nullptr) {
                dialog->setProxyModel(new ProgramLocaleColumns(dialog));
            }
        }
        return false;
    }
};

}  // namespace

void loadToolkitTranslation(QCoreApplication& application) {
    // The program speaks Chinese whatever the system's language: the toolkit takes the names
    // of file types from the default locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    application.installEventFilter(new FileDialogColumns(&application));
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace lumivex
