// Syzygy endgame tablebases.
#pragma once

// Largest piece count of any registered table; 0 when none is registered.
extern int TB_LARGEST;
