#pragma once
// The save dialog of the CSV and JSON exports, alike wherever a table is exported.

#include <QFileDialog>
#include <QString>
#include <optional>

namespace tarvex {

// Saving one file of the chosen kind, starting in the current folder.
void SetUpExportDialog(QFileDialog& dialog, bool json);
// The file chosen in an accepted export dialog; none when no name was given.
std::optional<QString> ChosenExportFile(const QFileDialog& dialog);

}  // namespace tarvex
