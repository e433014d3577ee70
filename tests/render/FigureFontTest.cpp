// A figure whose font cannot be loaded: said as what it is, before any
// paving or output, not as a file that could not be written. Qt's minimal
// platform loads no application font, which makes the case.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "render/Render.h"

namespace {

std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    text.append(buffer, n);
  }
  return text;
}

TEST(FigureFont, UnloadableFontIsNotAWriteFailure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  const std::unique_ptr<std::FILE, Closer> out(std::tmpfile());
  const std::unique_ptr<std::FILE, Closer> err(std::tmpfile());
  const int status = renderMain(
      {QStringLiteral("sivia-render"), QStringLiteral("--figure"), QStringLiteral("--outliers"),
       QStringLiteral("2"), QStringLiteral("--output"), dir.filePath(QStringLiteral("f.png"))},
      out.get(), err.get());
  EXPECT_EQ(status, kRenderWriteFailed);
  const std::string message = contents(err.get());
  EXPECT_EQ(message.rfind("sivia-render: cannot draw the figure: cannot load the figure font '", 0),
            0u)
      << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
  EXPECT_EQ(contents(out.get()), "");
  EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "an output was written";
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "minimal");
  QGuiApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
