// The picture body that the layer's text tests draw in: real VDC 0 to 1000 both ways, direct
// colour, fonts chosen by name, the ANSI set for text and font names, and one face and height.
#pragma once

#include <cstring>

#include "metaink/binding.h"
#include "text/charsets.h"

namespace metaink::test {

inline void open_text_body(BindingContext* ctx, const char* face, double height) {
  C_OpenDevice(ctx, "x");
  CSetVDCType(ctx, 1);
  CSetFontSelMode(ctx, 1);
  C_BeginPic(ctx, "x");
  CSetColrSelMode(ctx, 1);
  const CgiPoint extent[2] = {{cgi_f64(0), cgi_f64(0)}, {cgi_f64(1000), cgi_f64(1000)}};
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
  for (const std::uint16_t slot : {1, 2}) C_SetCharacterSet(ctx, text::kCharsetAnsi, slot);
  CgiFont font{};
  font.index = static_cast<std::int32_t>(std::strlen(face));
  std::strncpy(font.name, face, sizeof font.name - 1);
  CSetTextFont(ctx, &font);
  CSetCharHt(ctx, cgi_f64(height));
}

}  // namespace metaink::test
