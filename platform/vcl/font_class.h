// The published table of TFont, for stored sub-properties such as Font.Name.
#pragma once

void RegisterFontClass();
