// The files the library reports to for a test or a benchmark (named by variables of theirs).
#pragma once

#include <string>

namespace fakecam {

// Appends `line` to `path` in one write, so that lines of several threads never interleave;
// `what` names the report in a complaint on stderr when that fails.
void AppendReportLine(const char* path, const std::string& line, const char* what);

} // namespace fakecam
