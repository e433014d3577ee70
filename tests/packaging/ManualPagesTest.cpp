// The installed manual pages against the programs: every option that --help
// lists and every type the save dialog offers is named in the page, and the
// renderer's NAME line names every picture format.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <QProcess>
#include <QStringList>

#include "app/CommandLine.h"
#include "app/SaveChoices.h"
#include "figure/Picture.h"
#include "render/Render.h"

namespace {

// The page as a reader sees its words: gunzipped, roff's escapes and font
// changes dropped, every run of white space one space.
std::string pageText(const char* name) {
  QProcess gzip;
  gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(SIVIA_MANUAL_DIR "/") +
                                                                 QLatin1StringView(name)});
  // A wait of -1 has no time limit, and false means gzip could not be started. The failure does
  // not end the test, so the empty text makes the name checks that follow fail too.
  if (!gzip.waitForFinished(-1) || gzip.exitCode() != 0) {
    ADD_FAILURE() << "cannot read " << name << ": " << gzip.readAllStandardError().toStdString();
    return {};
  }
  std::string page = gzip.readAllStandardOutput().toStdString();
  // Font escapes go first, then the escaped hyphens: \fB\-\-help\fR becomes \-\-help and then
  // --help, as the help text spells it.
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP]|\\f\(..|\\[,/&])"), "");
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  // Line ends become spaces too, so a phrase broken over two lines is still found and nameLine()
  // can search for headings in one long line.
  page = std::regex_replace(page, std::regex(R"(\s+)"), " ");
  return page;
}

// The NAME line, as written.
std::string nameLine(const std::string& page) {
  // The 9 is the length of ".SH NAME ". With no later heading find() gives npos, and substr() cuts
  // the huge count down to the end of the page.
  const std::size_t at = page.find(".SH NAME ");
  return at == std::string::npos ? std::string()
                                 : page.substr(at + 9, page.find(" .SH", at + 9) - at - 9);
}

// The options of a --help text: every -word on the lines that list options.
std::set<std::string> optionsOf(const std::string& help) {
  std::set<std::string> options;
  std::istringstream lines(help);
  const std::regex option(R"((^|[ ,])(--?[a-z][a-z-]*))");
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  -", 0) != 0) {
      continue;
    }
    // The search starts after the indent, so the next double space ends the option column: "  -o,
    // --out FILE  write to FILE" yields -o and --out, and dashes in the description do not count.
    const std::string head = line.substr(0, line.find("  ", 2));
    for (std::sregex_iterator it(head.begin(), head.end(), option), end; it != end; ++it) {
      options.insert((*it)[2]);
    }
  }
  return options;
}

// Looks for word standing alone: a letter, digit or hyphen on either side rules a place out, so
// --out is not found inside --output.
bool namesWord(const std::string& page, const std::string& word) {
  for (std::size_t at = page.find(word); at != std::string::npos; at = page.find(word, at + 1)) {
    const auto joins = [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    };
    const bool before = at > 0 && joins(page[at - 1]);
    const bool after = at + word.size() < page.size() && joins(page[at + word.size()]);
    if (!before && !after) {
      return true;
    }
  }
  return false;
}

// Runs the renderer's entry point in this process with temporary files as its two streams, then
// rewinds the first and reads back what was written.
std::string renderHelp() {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  const std::unique_ptr<std::FILE, Closer> out(std::tmpfile());
  const std::unique_ptr<std::FILE, Closer> err(std::tmpfile());
  EXPECT_EQ(
      renderMain({QStringLiteral("sivia-render"), QStringLiteral("--help")}, out.get(), err.get()),
      kRenderOk);
  std::fflush(out.get());
  std::rewind(out.get());
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out.get())) > 0;) {
    text.append(buffer, n);
  }
  return text;
}

TEST(ManualPages, WindowPageNamesEveryOptionAndSaveType) {
  const std::string page = pageText("sivia.1.gz");
  const std::set<std::string> options = optionsOf(windowHelpText());
  // If the help layout changed and optionsOf() found nothing, the loop below would pass without
  // testing anything.
  ASSERT_GE(options.size(), 4u) << windowHelpText();
  for (const std::string& option : options) {
    EXPECT_TRUE(namesWord(page, option)) << "sivia(1) does not name " << option;
  }
  for (const SaveChoice& choice : kSaveChoices) {
    EXPECT_NE(page.find(choice.filter), std::string::npos)
        << "sivia(1) does not name the save type " << choice.filter;
  }
}

TEST(ManualPages, RendererPageNamesEveryOptionAndFormat) {
  const std::string page = pageText("sivia-render.1.gz");
  const std::string help = renderHelp();
  const std::set<std::string> options = optionsOf(help);
  ASSERT_GE(options.size(), 10u) << help;
  for (const std::string& option : options) {
    EXPECT_TRUE(namesWord(page, option)) << "sivia-render(1) does not name " << option;
  }
  const std::string name = nameLine(page);
  for (const QString& extension :
       QString::fromLatin1(kPictureExtensions).split(QStringLiteral(", "))) {
    // Drops the first character, so an entry .png is looked for as PNG.
    const std::string format = extension.mid(1).toUpper().toStdString();
    EXPECT_TRUE(namesWord(name, format)) << "NAME does not name " << format << ": " << name;
  }
}

}  // namespace
