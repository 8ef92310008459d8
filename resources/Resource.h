#pragma once

// Identifiers shared by the resource script and the program. Plain macros,
// because the resource compiler reads this header too.
#define IDI_MORVANE 107
#define IDI_SMALL 108
#define IDR_MAINMENU 109
#define IDM_ABOUT 104
#define IDM_EXIT 32771
