#pragma once

#include "files.h"

#include <QList>
#include <QString>
#include <QStringList>

// A modal dialog in which a person chooses one existing file. It stands on its own, attached to
// no window. In scripted mode (tests) it shows nothing and takes the answer queued for it.
class OpenDialog {
public:
    QString Title;
    // A registered file type, by its name or its Mac type; only files of that type are offered.
    // Empty, or a type nobody registered, offers every file.
    QString Filter;
    // Where the dialog starts; it need not exist, and a null item leaves the choice to the
    // platform.
    FolderItem InitialDirectory;

    // The chosen item, or the null item when the person cancelled.
    [[nodiscard]] FolderItem ShowModal() const;
};

struct ShownOpenDialog {
    QString title;
    QString filter;
    QStringList patterns;  // the file-name patterns the filter offered, e.g. "*.txt"
    QString initialDirectory;
};

namespace OpenDialogs {
// The answers the next open dialogs get, in order: a file's path, or a cancel.
void SetNextFile(const QString& path);
void SetNextCancel();
[[nodiscard]] const QList<ShownOpenDialog>& Shown();
// Forgets the shown dialogs and any answer still queued.
void Clear();
}  // namespace OpenDialogs
