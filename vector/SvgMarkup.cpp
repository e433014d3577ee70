/*
 * Builds the fixed pieces of SVG text as strings; numbers and colours are formatted here, and the
 * caller joins and writes the pieces.
 */
#include "vector/SvgMarkup.h"

#include <cstdint>

namespace {

// Starts with a space so that it can follow an element name or another attribute directly.
std::string size(int width, int height) {
  return " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + '"';
}

}  // namespace

std::string svgDocumentStart(int width, int height, bool crispEdges) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"" +
         size(width, height) + " viewBox=\"0 0 " + std::to_string(width) + ' ' +
         std::to_string(height) + '"' + (crispEdges ? " shape-rendering=\"crispEdges\"" : "") +
         ">\n";
}

std::string svgGroupStart(int x, int y) {
  // Sets crispEdges itself, since the surrounding document may have been started without it.
  return "<g transform=\"translate(" + std::to_string(x) + ' ' + std::to_string(y) +
         ")\" shape-rendering=\"crispEdges\">\n";
}

std::string svgBackground(int width, int height, TColor color) {
  return "<rect" + size(width, height) + " fill=\"" + svgColor(color) + "\"/>\n";
}

std::string svgColor(TColor color) {
  constexpr char kHex[] = "0123456789abcdef";
  const auto c = static_cast<std::uint32_t>(color);
  // Red is the lowest byte of a TColor, so 0xFF0000 gives #0000ff. Bits above the third byte are
  // ignored.
  const unsigned channels[] = {c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu};
  std::string text = "#";
  for (const unsigned v : channels) {
    text += kHex[v >> 4];
    text += kHex[v & 15u];
  }
  return text;
}

std::string xmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte is enough: in UTF-8 the bytes of a multibyte character never equal these
  // ASCII characters.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}
