/*
 * Sets up a QFileDialog to save one CSV or JSON file, then reads back the chosen name; the caller
 * runs the dialog between the two calls.
 */
#include "gui/dialogs/ExportFileDialog.h"

#include <QDir>

#include "core/Export.h"

namespace tarvex {

void SetUpExportDialog(QFileDialog& dialog, bool json) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(
        QString::fromUtf8(json ? export_text::kJsonFileType : export_text::kCsvFileType));
    // A name typed without an extension gets one added, e.g. "report" becomes "report.csv".
    dialog.setDefaultSuffix(json ? QStringLiteral("json") : QStringLiteral("csv"));
    dialog.setDirectory(QDir::currentPath());
}

std::optional<QString> ChosenExportFile(const QFileDialog& dialog) {
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    return files.front();
}

}  // namespace tarvex
