#pragma once

#include <string>
#include <string_view>

#include "platform/Colors.h"

// The pieces of markup that every SVG the program writes shares: the
// document's start and end, a group placed in it, the background area, a
// colour and an escaped text. One user unit is one pixel.
//
// Written as text rather than through QXmlStreamWriter: the writer hands
// every token to the device as it comes (15 device writes for one path
// element with two attributes), where the canvas's path elements go out in
// blocks of 64 KiB, and the plot's elements are streamed by the canvas
// between the frame's. The writer would also escape differently (tab, line
// feed and carriage return as character references, other control characters
// dropped), so the same texts would not give the same bytes.

// The XML declaration and the opening svg element of a width x height
// document; crispEdges asks readers not to antialias whole-pixel areas.
[[nodiscard]] std::string svgDocumentStart(int width, int height, bool crispEdges);
inline constexpr std::string_view kSvgDocumentEnd = "</svg>\n";

// A group of whole-pixel areas whose origin is at (x, y) of the document;
// closed by kSvgGroupEnd. A group rather than a nested svg element, which
// SVG Tiny readers (Qt's among them) do not place.
[[nodiscard]] std::string svgGroupStart(int x, int y);
inline constexpr std::string_view kSvgGroupEnd = "</g>\n";

// A width x height area at the origin covered in color.
[[nodiscard]] std::string svgBackground(int width, int height, TColor color);

// "#rrggbb" of a colour.
[[nodiscard]] std::string svgColor(TColor color);

// UTF-8 text for an attribute value: & < > and " as entities.
[[nodiscard]] std::string xmlEscaped(std::string_view text);
