#pragma once

// The windows name the Windows fonts they were drawn with (Tahoma, Arial,
// Courier New); Liberation fonts have their metrics, so captions fit as designed.
namespace ClassicFonts {

void install();

}
