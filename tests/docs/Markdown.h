#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The parts of the project's Markdown pages that the docs tests check.

// A fenced block of a page: its info string and its lines between the fences.
struct FencedBlock {
  QString info;       // "console", "sh", … ; empty for a bare fence
  int firstLine = 0;  // of the body, counted from 1
  QStringList body;
};

// The page's text read from path; empty when it cannot be read.
[[nodiscard]] QString readPage(const QString& path);

// Every fenced block of text, in order.
[[nodiscard]] std::vector<FencedBlock> fencedBlocks(const QString& text);

// text with the body of its n-th block (0-based) whose info string is info
// replaced by body.
[[nodiscard]] QString replaceBlock(const QString& text, const QString& info, int n,
                                   const QStringList& body);

// text with every fenced block and inline code span blanked, its line
// breaks kept: what links and headings are read from.
[[nodiscard]] QString proseOf(const QString& text);

// The anchor a heading's text gets: lower case, punctuation dropped, spaces
// as hyphens.
[[nodiscard]] QString headingAnchor(const QString& heading);

// The anchors of the page's headings, with "-1", "-2", … for repeats.
[[nodiscard]] QStringList pageAnchors(const QString& text);

// A line-by-line difference of expected and actual: "-" for a line only
// expected, "+" for one only found, " " for a line both have.
[[nodiscard]] QString lineDiff(const QStringList& expected, const QStringList& actual);
