#pragma once
// Scenes as a CSV table for spreadsheets and other tools: a header row, then one row a scene, in
// RFC 4180's form (comma separated, CRLF line ends, a field holding a comma, a quote or a line
// break quoted with its quotes doubled), UTF-8.
#include <string>
#include <vector>

#include "interchange/SceneRecord.h"

namespace orvanta::interchange {

// The header row's names, in column order.
const std::vector<std::string>& CsvColumns();

// A text that a spreadsheet would take for a formula (a leading = + - or @) gets a leading
// apostrophe, the spreadsheets' mark for "text as typed"; so does a text that already starts
// with apostrophes before such a sign, so that removing one apostrophe always gives the text
// back. Numbers the export writes itself are never marked.
std::string GuardFormula(const std::string& text);
// The reverse of GuardFormula.
std::string UnguardFormula(const std::string& text);

// One field as RFC 4180 writes it (quoted only when it must be).
std::string CsvField(const std::string& text);

std::string ScenesCsv(const std::vector<SceneRecord>& scenes);

// Writes ScenesCsv to `path` through an atomic file: the target is complete or untouched.
// Throws AtomicFileError naming the file and the system's reason.
void WriteScenesCsv(const std::string& path, const std::vector<SceneRecord>& scenes);

}  // namespace orvanta::interchange
