/*
 * Turns the filter into file-name patterns and the starting folder into a path, then either
 * records both and takes the oldest queued answer, or runs a Qt file dialog with them. Both ways
 * use the same computed values, so the record holds what the real dialog would be given.
 */
#include "opendialog.h"

#include "dialogs.h"

#include <QFileDialog>

#include <deque>
#include <optional>

namespace {

std::deque<std::optional<QString>> nextAnswers;  // an empty answer is a cancel
QList<ShownOpenDialog> shownDialogs;

QStringList patternsOf(const FileType* type) {
    QStringList patterns;
    if (!type) {
        return patterns;
    }
    // The extensions ".txt; .text" give "*.txt" and "*.text". Only the star is added, so a dot
    // must already be in the extension; empty parts are skipped.
    for (const QString& extension : type->Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        patterns << QLatin1Char('*') + extension.trimmed();
    }
    return patterns;
}

}  // namespace

FolderItem OpenDialog::ShowModal() const {
    const FileType* type = Filter.isEmpty() ? nullptr : FindFileType(Filter);
    const QStringList patterns = patternsOf(type);
    const QString start = InitialDirectory.IsNull() ? QString() : InitialDirectory.NativePath();
    if (Modal::Scripted()) {
        shownDialogs.append({Title, Filter, patterns, start});
        if (nextAnswers.empty()) {
            Modal::Unanswered(QStringLiteral("open dialog \"%1\"").arg(Title));
        }
        const std::optional<QString> answer = nextAnswers.front();
        nextAnswers.pop_front();
        return answer ? FolderItem(*answer) : FolderItem();
    }

    QFileDialog dialog(nullptr, Title, start);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!patterns.isEmpty()) {
        // The type is not null here, because a null type leaves the patterns empty. A type named
        // "Text" gives "Text (*.txt *.text)"; with no patterns no filter is set.
        dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(type->Name, patterns.join(' ')));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? FolderItem() : FolderItem(chosen.constFirst());
}

void OpenDialogs::SetNextFile(const QString& path) {
    nextAnswers.emplace_back(path);
}

void OpenDialogs::SetNextCancel() {
    nextAnswers.emplace_back(std::nullopt);
}

const QList<ShownOpenDialog>& OpenDialogs::Shown() {
    return shownDialogs;
}

void OpenDialogs::Clear() {
    shownDialogs.clear();
    nextAnswers.clear();
}
