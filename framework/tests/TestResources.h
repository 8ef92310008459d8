#pragma once

// Identifiers of the test executable's own resources. Plain macros, because
// the resource compiler reads this header too.
#define IDR_TESTMENU 300
#define IDM_TESTOPEN 301
#define IDM_TESTABOUT 302
// An id that the executable holds no menu for.
#define IDR_MISSINGMENU 399
