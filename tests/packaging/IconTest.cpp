// The scalable icon is the 32 x 32 one drawn as vectors: rendered on the
// 32-pixel grid it gives the same pixels, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

TEST(Icon, ScalableDrawsTheBitmapOnItsGrid) {
  const QImage bitmap = QImage(QStringLiteral(SIVIA_SOURCE_DIR "/app/sivia.png"))
                            .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(bitmap.isNull());
  ASSERT_EQ(bitmap.size(), QSize(32, 32));

  QSvgRenderer svg(QStringLiteral(SIVIA_SOURCE_DIR "/packaging/sivia.svg"));
  ASSERT_TRUE(svg.isValid());
  EXPECT_EQ(svg.defaultSize(), QSize(32, 32));
  QImage drawn(32, 32, QImage::Format_RGB32);
  drawn.fill(Qt::magenta);  // shows any pixel the icon leaves unpainted
  {
    QPainter painter(&drawn);
    svg.render(&painter);
  }
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      ASSERT_EQ(drawn.pixel(x, y), bitmap.pixel(x, y)) << "at (" << x << ", " << y << ")";
    }
  }
}

}  // namespace
