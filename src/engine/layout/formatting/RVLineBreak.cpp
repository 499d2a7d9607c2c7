/*
 * Finds where UTF-16 text may break over lines and where a word ends when it runs on over several
 * items. While compiling, the class ranges are expanded into a two-level table, so a class takes
 * two array reads at run time. The searches look up the classes before and after a position in
 * RVLBPairTable. RVLBFindBreakBefore goes back from the point where a line is full;
 * RVLBFindFirstBreak goes forward and reports its last character and class, which
 * FindWordEndAcrossItems passes into the next call to continue over item borders. No state is kept
 * between calls.
 */
#include "RVLineBreak.h"

#include "CRVData.h"
#include "RVItem.h"

namespace {

// The space has no range below, so ClassOf answers 12 for it; where spaces matter, the searches
// compare with this constant.
constexpr Char Space = 0x0020;
constexpr Byte LetterClass = 12;  // letters, and every code unit not listed below
constexpr Byte LowSurrogateClass = 22;

// First and Last both belong to the range. Ranges must not overlap, since in a mixed block the
// later range overwrites the earlier one.
struct TRVLBRange {
  Char First, Last;
  Byte Class;
};

// The members of every class but 12, by class; class 8 has none.
constexpr TRVLBRange ClassRanges[] = {
    // 0
    {0x0028, 0x0028, 0}, {0x005B, 0x005B, 0}, {0x007B, 0x007B, 0},
    // 1
    {0x0F3A, 0x0F3A, 1}, {0x0F3C, 0x0F3C, 1}, {0x169B, 0x169B, 1}, {0x201A, 0x201A, 1}, {0x201E, 0x201E, 1},
    {0x2045, 0x2045, 1}, {0x207D, 0x207D, 1}, {0x208D, 0x208D, 1}, {0x2329, 0x2329, 1}, {0x23B4, 0x23B4, 1},
    {0x2768, 0x2768, 1}, {0x276A, 0x276A, 1}, {0x276C, 0x276C, 1}, {0x276E, 0x276E, 1}, {0x2770, 0x2770, 1},
    {0x2772, 0x2772, 1}, {0x2774, 0x2774, 1}, {0x27E6, 0x27E6, 1}, {0x27E8, 0x27E8, 1}, {0x27EA, 0x27EA, 1},
    {0x2983, 0x2983, 1}, {0x2985, 0x2985, 1}, {0x2987, 0x2987, 1}, {0x2989, 0x2989, 1}, {0x298B, 0x298B, 1},
    {0x298D, 0x298D, 1}, {0x298F, 0x298F, 1}, {0x2991, 0x2991, 1}, {0x2993, 0x2993, 1}, {0x2995, 0x2995, 1},
    {0x2997, 0x2997, 1}, {0x29D8, 0x29D8, 1}, {0x29DA, 0x29DA, 1}, {0x29FC, 0x29FC, 1}, {0x3008, 0x3008, 1},
    {0x300A, 0x300A, 1}, {0x300C, 0x300C, 1}, {0x300E, 0x300E, 1}, {0x3010, 0x3010, 1}, {0x3014, 0x3014, 1},
    {0x3016, 0x3016, 1}, {0x3018, 0x3018, 1}, {0x301A, 0x301A, 1}, {0x301D, 0x301D, 1}, {0xFD3E, 0xFD3E, 1},
    {0xFE35, 0xFE35, 1}, {0xFE37, 0xFE37, 1}, {0xFE39, 0xFE39, 1}, {0xFE3B, 0xFE3B, 1}, {0xFE3D, 0xFE3D, 1},
    {0xFE3F, 0xFE3F, 1}, {0xFE41, 0xFE41, 1}, {0xFE43, 0xFE43, 1}, {0xFE59, 0xFE59, 1}, {0xFE5B, 0xFE5B, 1},
    {0xFE5D, 0xFE5D, 1}, {0xFF08, 0xFF08, 1}, {0xFF3B, 0xFF3B, 1}, {0xFF5B, 0xFF5B, 1}, {0xFF5F, 0xFF5F, 1},
    {0xFF62, 0xFF62, 1},
    // 2
    {0x0029, 0x0029, 2}, {0x005D, 0x005D, 2}, {0x007D, 0x007D, 2}, {0x0F3B, 0x0F3B, 2}, {0x0F3D, 0x0F3D, 2},
    {0x169C, 0x169C, 2}, {0x2046, 0x2046, 2}, {0x207E, 0x207E, 2}, {0x208E, 0x208E, 2}, {0x232A, 0x232A, 2},
    {0x23B5, 0x23B5, 2}, {0x2769, 0x2769, 2}, {0x276B, 0x276B, 2}, {0x276D, 0x276D, 2}, {0x276F, 0x276F, 2},
    {0x2771, 0x2771, 2}, {0x2773, 0x2773, 2}, {0x2775, 0x2775, 2}, {0x27E7, 0x27E7, 2}, {0x27E9, 0x27E9, 2},
    {0x27EB, 0x27EB, 2}, {0x2984, 0x2984, 2}, {0x2986, 0x2986, 2}, {0x2988, 0x2988, 2}, {0x298A, 0x298A, 2},
    {0x298C, 0x298C, 2}, {0x298E, 0x298E, 2}, {0x2990, 0x2990, 2}, {0x2992, 0x2992, 2}, {0x2994, 0x2994, 2},
    {0x2996, 0x2996, 2}, {0x2998, 0x2998, 2}, {0x29D9, 0x29D9, 2}, {0x29DB, 0x29DB, 2}, {0x29FD, 0x29FD, 2},
    {0x3001, 0x3002, 2}, {0x3009, 0x3009, 2}, {0x300B, 0x300B, 2}, {0x300D, 0x300D, 2}, {0x300F, 0x300F, 2},
    {0x3011, 0x3011, 2}, {0x3015, 0x3015, 2}, {0x3017, 0x3017, 2}, {0x3019, 0x3019, 2}, {0x301B, 0x301B, 2},
    {0x301E, 0x301F, 2}, {0xFD3F, 0xFD3F, 2}, {0xFE36, 0xFE36, 2}, {0xFE38, 0xFE38, 2}, {0xFE3A, 0xFE3A, 2},
    {0xFE3C, 0xFE3C, 2}, {0xFE3E, 0xFE3E, 2}, {0xFE40, 0xFE40, 2}, {0xFE42, 0xFE42, 2}, {0xFE44, 0xFE44, 2},
    {0xFE50, 0xFE50, 2}, {0xFE52, 0xFE52, 2}, {0xFE5A, 0xFE5A, 2}, {0xFE5C, 0xFE5C, 2}, {0xFE5E, 0xFE5E, 2},
    {0xFF09, 0xFF09, 2}, {0xFF0C, 0xFF0C, 2}, {0xFF0E, 0xFF0E, 2}, {0xFF3D, 0xFF3D, 2}, {0xFF5D, 0xFF5D, 2},
    {0xFF60, 0xFF61, 2}, {0xFF63, 0xFF64, 2},
    // 3
    {0x0022, 0x0022, 3}, {0x0027, 0x0027, 3}, {0x00AB, 0x00AB, 3}, {0x00BB, 0x00BB, 3}, {0x2018, 0x2019, 3},
    {0x201B, 0x201D, 3}, {0x201F, 0x201F, 3}, {0x2039, 0x203A, 3}, {0x23B6, 0x23B6, 3}, {0x275B, 0x275E, 3},
    // 4
    {0x0024, 0x0024, 4}, {0x00A0, 0x00A0, 4}, {0x0F0C, 0x0F0C, 4}, {0x2007, 0x2007, 4}, {0x2011, 0x2011, 4},
    {0x202F, 0x202F, 4}, {0x2060, 0x2060, 4}, {0xFEFF, 0xFEFF, 4},
    // 5
    {0x0E5A, 0x0E5B, 5}, {0x17D4, 0x17D4, 5}, {0x17D6, 0x17DA, 5}, {0x203C, 0x203C, 5}, {0x2044, 0x2044, 5},
    {0x3005, 0x3005, 5}, {0x301C, 0x301C, 5}, {0x303B, 0x303C, 5}, {0x3041, 0x3041, 5}, {0x3043, 0x3043, 5},
    {0x3045, 0x3045, 5}, {0x3047, 0x3047, 5}, {0x3049, 0x3049, 5}, {0x3063, 0x3063, 5}, {0x3083, 0x3083, 5},
    {0x3085, 0x3085, 5}, {0x3087, 0x3087, 5}, {0x308E, 0x308E, 5}, {0x3095, 0x3096, 5}, {0x309B, 0x309E, 5},
    {0x30A0, 0x30A1, 5}, {0x30A3, 0x30A3, 5}, {0x30A5, 0x30A5, 5}, {0x30A7, 0x30A7, 5}, {0x30A9, 0x30A9, 5},
    {0x30C3, 0x30C3, 5}, {0x30E3, 0x30E3, 5}, {0x30E5, 0x30E5, 5}, {0x30E7, 0x30E7, 5}, {0x30EE, 0x30EE, 5},
    {0x30F5, 0x30F6, 5}, {0x30FB, 0x30FB, 5}, {0x30FD, 0x30FD, 5}, {0x31F0, 0x31FF, 5}, {0xFE54, 0xFE55, 5},
    {0xFF1A, 0xFF1B, 5}, {0xFF65, 0xFF65, 5}, {0xFF67, 0xFF70, 5}, {0xFF9E, 0xFF9F, 5},
    // 6
    {0x003F, 0x003F, 6}, {0x2762, 0x2763, 6}, {0xFE56, 0xFE57, 6}, {0xFF01, 0xFF01, 6}, {0xFF1F, 0xFF1F, 6},
    // 7
    {0x002F, 0x002F, 7},
    // 9
    {0x002B, 0x002B, 9}, {0x005C, 0x005C, 9}, {0x00A3, 0x00A5, 9}, {0x00B1, 0x00B1, 9}, {0x09F2, 0x09F3, 9},
    {0x0E3F, 0x0E3F, 9}, {0x17DB, 0x17DB, 9}, {0x20A0, 0x20A6, 9}, {0x20A8, 0x20B1, 9}, {0x2116, 0x2116, 9},
    {0x2212, 0x2213, 9}, {0xFE69, 0xFE69, 9}, {0xFF04, 0xFF04, 9}, {0xFFE1, 0xFFE1, 9}, {0xFFE5, 0xFFE6, 9},
    // 10
    {0x0025, 0x0025, 10}, {0x00A2, 0x00A2, 10}, {0x00B0, 0x00B0, 10}, {0x2030, 0x2037, 10},
    {0x20A7, 0x20A7, 10}, {0x2103, 0x2103, 10}, {0x2109, 0x2109, 10}, {0x2126, 0x2126, 10},
    {0xFDFC, 0xFDFC, 10}, {0xFE6A, 0xFE6A, 10}, {0xFF05, 0xFF05, 10}, {0xFFE0, 0xFFE0, 10},
    // 11
    {0x0030, 0x0039, 11}, {0x0660, 0x0669, 11}, {0x06F0, 0x06F9, 11}, {0x0966, 0x096F, 11},
    {0x09E6, 0x09EF, 11}, {0x0A66, 0x0A6F, 11}, {0x0AE6, 0x0AEF, 11}, {0x0B66, 0x0B6F, 11},
    {0x0BE7, 0x0BEF, 11}, {0x0C66, 0x0C6F, 11}, {0x0CE6, 0x0CEF, 11}, {0x0D66, 0x0D6F, 11},
    {0x0E50, 0x0E59, 11}, {0x0ED0, 0x0ED9, 11}, {0x0F20, 0x0F29, 11}, {0x1040, 0x1049, 11},
    {0x1369, 0x1371, 11}, {0x17E0, 0x17E9, 11}, {0x1810, 0x1819, 11},
    // 13
    {0x0021, 0x0021, 13}, {0x002C, 0x002C, 13}, {0x002E, 0x002E, 13}, {0x003A, 0x003B, 13},
    {0x0589, 0x0589, 13},
    // 14
    {0x1100, 0x1159, 14}, {0x115F, 0x115F, 14}, {0x2E80, 0x2E99, 14}, {0x2E9B, 0x2EF3, 14},
    {0x2F00, 0x2FD5, 14}, {0x2FF0, 0x2FFB, 14}, {0x3000, 0x3000, 14}, {0x3003, 0x3004, 14},
    {0x3006, 0x3007, 14}, {0x3012, 0x3013, 14}, {0x3020, 0x3029, 14}, {0x3030, 0x303A, 14},
    {0x303D, 0x303F, 14}, {0x3042, 0x3042, 14}, {0x3044, 0x3044, 14}, {0x3046, 0x3046, 14},
    {0x3048, 0x3048, 14}, {0x304A, 0x3062, 14}, {0x3064, 0x3082, 14}, {0x3084, 0x3084, 14},
    {0x3086, 0x3086, 14}, {0x3088, 0x308D, 14}, {0x308F, 0x3094, 14}, {0x309F, 0x309F, 14},
    {0x30A2, 0x30A2, 14}, {0x30A4, 0x30A4, 14}, {0x30A6, 0x30A6, 14}, {0x30A8, 0x30A8, 14},
    {0x30AA, 0x30C2, 14}, {0x30C4, 0x30E2, 14}, {0x30E4, 0x30E4, 14}, {0x30E6, 0x30E6, 14},
    {0x30E8, 0x30ED, 14}, {0x30EF, 0x30F4, 14}, {0x30F7, 0x30FA, 14}, {0x30FC, 0x30FC, 14},
    {0x30FE, 0x30FF, 14}, {0x3105, 0x312C, 14}, {0x3131, 0x318E, 14}, {0x3190, 0x31B7, 14},
    {0x3200, 0x321C, 14}, {0x3220, 0x3243, 14}, {0x3251, 0x327B, 14}, {0x327F, 0x32CB, 14},
    {0x32D0, 0x32FE, 14}, {0x3300, 0x3376, 14}, {0x337B, 0x33DD, 14}, {0x33E0, 0x33FE, 14},
    {0x3400, 0x4DB5, 14}, {0x4E00, 0x9FA5, 14}, {0xA000, 0xA48C, 14}, {0xA490, 0xA4C6, 14},
    {0xAC00, 0xD7A3, 14}, {0xF900, 0xFA2D, 14}, {0xFA30, 0xFA6A, 14}, {0xFE30, 0xFE34, 14},
    {0xFE45, 0xFE46, 14}, {0xFE49, 0xFE4F, 14}, {0xFE51, 0xFE51, 14}, {0xFE58, 0xFE58, 14},
    {0xFE5F, 0xFE66, 14}, {0xFE68, 0xFE68, 14}, {0xFE6B, 0xFE6B, 14}, {0xFF02, 0xFF03, 14},
    {0xFF06, 0xFF07, 14}, {0xFF0A, 0xFF0B, 14}, {0xFF0D, 0xFF0D, 14}, {0xFF0F, 0xFF19, 14},
    {0xFF1C, 0xFF1E, 14}, {0xFF20, 0xFF3A, 14}, {0xFF3C, 0xFF3C, 14}, {0xFF3E, 0xFF5A, 14},
    {0xFF5C, 0xFF5C, 14}, {0xFF5E, 0xFF5E, 14}, {0xFFE2, 0xFFE4, 14},
    // 15
    {0x2024, 0x2026, 15},
    // 16
    {0x002D, 0x002D, 16},
    // 17
    {0x0009, 0x0009, 17}, {0x007C, 0x007C, 17}, {0x00AD, 0x00AD, 17}, {0x058A, 0x058A, 17},
    {0x0F0B, 0x0F0B, 17}, {0x1361, 0x1361, 17}, {0x1680, 0x1680, 17}, {0x17D5, 0x17D5, 17},
    {0x2000, 0x2006, 17}, {0x2008, 0x200A, 17}, {0x2010, 0x2010, 17}, {0x2012, 0x2013, 17},
    {0x2027, 0x2027, 17}, {0x205F, 0x205F, 17},
    // 18
    {0x00B4, 0x00B4, 18}, {0x02C8, 0x02C8, 18}, {0x02CC, 0x02CC, 18}, {0x1806, 0x1806, 18},
    // 19
    {0x2014, 0x2014, 19},
    // 20
    {0x200B, 0x200B, 20},
    // 21
    {0x0000, 0x0008, 21}, {0x000B, 0x000B, 21}, {0x000E, 0x001F, 21}, {0x007F, 0x009F, 21},
    {0x0300, 0x034F, 21}, {0x0360, 0x036F, 21}, {0x0483, 0x0486, 21}, {0x0488, 0x0489, 21},
    {0x0591, 0x05A1, 21}, {0x05A3, 0x05B9, 21}, {0x05BB, 0x05BD, 21}, {0x05BF, 0x05BF, 21},
    {0x05C1, 0x05C2, 21}, {0x05C4, 0x05C4, 21}, {0x064B, 0x0655, 21}, {0x0670, 0x0670, 21},
    {0x06D6, 0x06E4, 21}, {0x06E7, 0x06E8, 21}, {0x06EA, 0x06ED, 21}, {0x070F, 0x070F, 21},
    {0x0711, 0x0711, 21}, {0x0730, 0x074A, 21}, {0x07A6, 0x07B0, 21}, {0x0901, 0x0903, 21},
    {0x093C, 0x093C, 21}, {0x093E, 0x094D, 21}, {0x0951, 0x0954, 21}, {0x0962, 0x0963, 21},
    {0x0981, 0x0983, 21}, {0x09BC, 0x09BC, 21}, {0x09BE, 0x09C4, 21}, {0x09C7, 0x09C8, 21},
    {0x09CB, 0x09CD, 21}, {0x09D7, 0x09D7, 21}, {0x09E2, 0x09E3, 21}, {0x0A02, 0x0A02, 21},
    {0x0A3C, 0x0A3C, 21}, {0x0A3E, 0x0A42, 21}, {0x0A47, 0x0A48, 21}, {0x0A4B, 0x0A4D, 21},
    {0x0A70, 0x0A71, 21}, {0x0A81, 0x0A83, 21}, {0x0ABC, 0x0ABC, 21}, {0x0ABE, 0x0AC5, 21},
    {0x0AC7, 0x0AC9, 21}, {0x0ACB, 0x0ACD, 21}, {0x0B01, 0x0B03, 21}, {0x0B3C, 0x0B3C, 21},
    {0x0B3E, 0x0B43, 21}, {0x0B47, 0x0B48, 21}, {0x0B4B, 0x0B4D, 21}, {0x0B56, 0x0B57, 21},
    {0x0B82, 0x0B82, 21}, {0x0BBE, 0x0BC2, 21}, {0x0BC6, 0x0BC8, 21}, {0x0BCA, 0x0BCD, 21},
    {0x0BD7, 0x0BD7, 21}, {0x0C01, 0x0C03, 21}, {0x0C3E, 0x0C44, 21}, {0x0C46, 0x0C48, 21},
    {0x0C4A, 0x0C4D, 21}, {0x0C55, 0x0C56, 21}, {0x0C82, 0x0C83, 21}, {0x0CBE, 0x0CC4, 21},
    {0x0CC6, 0x0CC8, 21}, {0x0CCA, 0x0CCD, 21}, {0x0CD5, 0x0CD6, 21}, {0x0D02, 0x0D03, 21},
    {0x0D3E, 0x0D43, 21}, {0x0D46, 0x0D48, 21}, {0x0D4A, 0x0D4D, 21}, {0x0D57, 0x0D57, 21},
    {0x0D82, 0x0D83, 21}, {0x0DCA, 0x0DCA, 21}, {0x0DCF, 0x0DD4, 21}, {0x0DD6, 0x0DD6, 21},
    {0x0DD8, 0x0DDF, 21}, {0x0DF2, 0x0DF3, 21}, {0x0E31, 0x0E31, 21}, {0x0E34, 0x0E3A, 21},
    {0x0E47, 0x0E4E, 21}, {0x0EB1, 0x0EB1, 21}, {0x0EB4, 0x0EB9, 21}, {0x0EBB, 0x0EBC, 21},
    {0x0EC8, 0x0ECD, 21}, {0x0F18, 0x0F19, 21}, {0x0F35, 0x0F35, 21}, {0x0F37, 0x0F37, 21},
    {0x0F39, 0x0F39, 21}, {0x0F3E, 0x0F3F, 21}, {0x0F71, 0x0F84, 21}, {0x0F86, 0x0F87, 21},
    {0x0F90, 0x0F97, 21}, {0x0F99, 0x0FBC, 21}, {0x0FC6, 0x0FC6, 21}, {0x102C, 0x1032, 21},
    {0x1036, 0x1039, 21}, {0x1056, 0x1059, 21}, {0x1160, 0x11A2, 21}, {0x11A8, 0x11F9, 21},
    {0x1712, 0x1714, 21}, {0x1732, 0x1734, 21}, {0x1752, 0x1753, 21}, {0x1772, 0x1773, 21},
    {0x17B4, 0x17D3, 21}, {0x180B, 0x180E, 21}, {0x18A9, 0x18A9, 21}, {0x200C, 0x200F, 21},
    {0x202A, 0x202E, 21}, {0x206A, 0x206F, 21}, {0x20D0, 0x20EA, 21}, {0x302A, 0x302F, 21},
    {0x3099, 0x309A, 21}, {0xFB1E, 0xFB1E, 21}, {0xFE00, 0xFE0F, 21}, {0xFE20, 0xFE23, 21},
    {0xFFF9, 0xFFFB, 21},
    // 22
    {0xDC00, 0xDFFF, 22},
    // 23
    {0xD800, 0xDBFF, 23},
};

// ---------------------------------------------------------------------------------------------
// The class table: 256 blocks of 256 code units. A block that one range covers whole, or that no
// range touches, shares a block filled with that class; every other block has its own. Built
// while compiling, in few enough steps for every compiler's constant-evaluation limit.

constexpr Integer BlockSize = 256;
constexpr Integer BlockCount = 65536 / BlockSize;

// The layout of the class table, worked out ahead of the table because TableBlocks is an array
// bound in TRVLBClassTable.
struct TRVLBBlockPlan {
  // The class of a uniform block, -1 for a mixed one.
  Integer Uniform[BlockCount];
  // Set for a class that fills at least one uniform block; the uniform blocks of that class share
  // one stored block.
  bool ClassUsed[RVLBClassCount];
  // The number of blocks to store: one for each class marked in ClassUsed and one for each mixed
  // block.
  Integer TableBlocks;
};

// Sorts the blocks into uniform and mixed ones by walking the ranges, then counts how many must be
// stored. It steps by blocks and not by code units, which keeps the evaluation short.
constexpr TRVLBBlockPlan PlanBlocks() {
  TRVLBBlockPlan plan{};
  bool touched[BlockCount]{};
  // Blocks that no range touches keep this value and end up uniform with class 12.
  for (Integer b = 0; b < BlockCount; ++b) plan.Uniform[b] = LetterClass;
  for (const TRVLBRange& r : ClassRanges)
    for (Integer b = r.First / BlockSize; b <= r.Last / BlockSize; ++b) {
      // The range 0x4E00..0x9FA5 covers blocks 0x4E to 0x9E whole, but it stops short of 0x9FFF,
      // so block 0x9F is mixed.
      bool whole = r.First <= b * BlockSize && r.Last >= b * BlockSize + BlockSize - 1;
      // A second range in the same block makes it mixed, whatever the first one left there.
      plan.Uniform[b] = !touched[b] && whole ? r.Class : -1;
      touched[b] = true;
    }
  for (Integer b = 0; b < BlockCount; ++b) {
    if (plan.Uniform[b] < 0) {
      ++plan.TableBlocks;
    } else if (!plan.ClassUsed[plan.Uniform[b]]) {
      // Later uniform blocks of the class find the flag set and add nothing: blocks 0xDC to 0xDF,
      // all of class 22, need one stored block between them.
      plan.ClassUsed[plan.Uniform[b]] = true;
      ++plan.TableBlocks;
    }
  }
  return plan;
}

constexpr TRVLBBlockPlan BlockPlan = PlanBlocks();

struct TRVLBClassTable {
  // The stored block for each high byte of a code unit; several entries may hold the same number.
  Byte BlockOf[BlockCount];
  // Classes by stored block and low byte, the shared blocks first and the mixed ones after them.
  Byte Classes[BlockPlan.TableBlocks][BlockSize];
};

// Works in an order that matters: shared blocks are numbered first, then each block gets a shared
// or a new number, and last the ranges are written into the mixed blocks. next ends at TableBlocks
// because the plan counted by the same conditions.
constexpr TRVLBClassTable BuildClassTable() {
  TRVLBClassTable t{};
  Integer next = 0;
  // Entries of classes without a uniform block stay 0 and are not read, because the lookup below
  // starts from classes that PlanBlocks marked as used.
  Integer blockOfClass[RVLBClassCount]{};
  for (Integer c = 0; c < RVLBClassCount; ++c) {
    if (!BlockPlan.ClassUsed[c]) continue;
    blockOfClass[c] = next;
    for (Integer u = 0; u < BlockSize; ++u) t.Classes[next][u] = static_cast<Byte>(c);
    ++next;
  }
  for (Integer b = 0; b < BlockCount; ++b) {
    if (BlockPlan.Uniform[b] >= 0) {
      t.BlockOf[b] = static_cast<Byte>(blockOfClass[BlockPlan.Uniform[b]]);
      continue;
    }
    t.BlockOf[b] = static_cast<Byte>(next);
    // Class 12 goes in first because ClassRanges has no entries for it; the ranges then overwrite
    // their own code units.
    for (Integer u = 0; u < BlockSize; ++u) t.Classes[next][u] = LetterClass;
    ++next;
  }
  for (const TRVLBRange& r : ClassRanges)
    for (Integer b = r.First / BlockSize; b <= r.Last / BlockSize; ++b) {
      // A uniform block already holds its class throughout and may be shared, so the ranges leave
      // it alone.
      if (BlockPlan.Uniform[b] >= 0) continue;
      // The range is clipped to the block: 0x3400..0x4DB5 in block 0x4D gives first 0 and last
      // 0xB5.
      Integer first = r.First > b * BlockSize ? r.First - b * BlockSize : 0;
      Integer last = r.Last < b * BlockSize + BlockSize - 1 ? r.Last - b * BlockSize : BlockSize - 1;
      for (Integer u = first; u <= last; ++u) t.Classes[t.BlockOf[b]][u] = r.Class;
    }
  return t;
}

// BlockOf keeps the numbers 0..TableBlocks - 1 in a Byte; with more than 256 blocks the casts in
// BuildClassTable would wrap and select a wrong block.
static_assert(BlockPlan.TableBlocks <= 256, "block numbers are bytes");
constexpr TRVLBClassTable ClassTable = BuildClassTable();

// The high byte picks the stored block and the low byte the entry in it: 0x3042 goes through block
// 0x30 to entry 0x42 and gives 14.
inline Byte ClassOf(Char Ch) { return ClassTable.Classes[ClassTable.BlockOf[Ch / BlockSize]][Ch % BlockSize]; }

inline bool IsHighSurrogate(Char Ch) { return Ch >= 0xD800 && Ch <= 0xDBFF; }
inline bool IsLowSurrogate(Char Ch) { return Ch >= 0xDC00 && Ch <= 0xDFFF; }

// The class of the character that starts at Text[i] as the forward scans take it: a high
// surrogate counts as 12, and, followed by a low one, as one character with it (i then points at
// the low surrogate). A lone low surrogate keeps its class, which allows no break around it.
inline Byte ClassForward(const Char* Text, Integer Length, Integer& i) {
  Char ch = Text[i];
  if (!IsHighSurrogate(ch)) return ClassOf(ch);
  // The bound is tested before Text[i + 1] is read, so a high surrogate that ends the text is
  // taken alone.
  if (i + 1 < Length && IsLowSurrogate(Text[i + 1])) ++i;
  return LetterClass;
}

// The class of a character that ends a run of text, taken at its last code unit: a low surrogate
// stands for its pair (or for itself) as 12.
inline Byte ClassAtEnd(Char Ch) { return IsLowSurrogate(Ch) ? LetterClass : ClassOf(Ch); }

// The index of the last code unit that is not a space, -1 when none.
Integer LastNonSpace(const Char* Text, Integer Length) {
  // An empty text starts at -1, so nothing is read and the answer is -1.
  Integer i = Length - 1;
  while (i >= 0 && Text[i] == Space) --i;
  return i;
}

}  // namespace

// Rows and columns follow the class numbers, so their order is fixed by ClassRanges. Two letters
// (row 12, column 12) give 1 and part at a space; two characters of class 14 give 0 and part
// anywhere. Row 20 gives 0 up to column 19, so a line may break after U+200B, while column 20 bars
// the break before it in nearly every row. The searches act on 0 and 1, so 2 and 4 work alike for
// them.
const Byte RVLBPairTable[RVLBClassCount][RVLBClassCount] = {
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 4, 4},  // 0
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 4, 4},  // 1
    {0, 0, 2, 1, 1, 2, 2, 2, 2, 0, 1, 0, 0, 2, 0, 0, 1, 1, 0, 0, 2, 1, 4, 4},  // 2
    {2, 2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 4, 4},  // 3
    {1, 1, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 4, 4},  // 4
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1, 4, 4},  // 5
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1, 4, 4},  // 6
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1, 4, 4},  // 7
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1, 4, 4},  // 8
    {1, 1, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 2, 1, 4, 4},  // 9
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 2, 1, 4, 4},  // 10
    {1, 0, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1, 4, 4},  // 11
    {1, 0, 2, 1, 1, 1, 2, 2, 2, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1, 4, 4},  // 12
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 2, 0, 1, 1, 1, 0, 0, 2, 1, 4, 4},  // 13
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1, 4, 4},  // 14
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1, 4, 4},  // 15
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1, 4, 4},  // 16
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1, 4, 4},  // 17
    {1, 1, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 4, 4},  // 18
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 1, 4, 4},  // 19
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 4, 4},  // 20
    {0, 0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1, 4, 4},  // 21
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},  // 22
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 4},  // 23
};

Integer RVLBCharClass(Char Ch) { return ClassOf(Ch); }

// CodePoint has no influence; the searches likewise take a surrogate pair as 12, whichever
// character it encodes.
Integer RVLBSupplementaryClass(Cardinal CodePoint) { return LetterClass; }

// Walks back from Index, with the class of the following character in after, to the first position
// that allows a break. For "ab cd" with Index 4, c and d give 1 without a space between them, so
// the search goes on; b and c give 1 with a space, and the answer is Text + 2, the space staying
// on the line.
const Char* RVLBFindBreakBefore(const Char* Text, Integer Length, Integer Index, bool AtFinalSpace, bool SkipSpaces) {
  if (!Text || Index < 0 || Index >= Length) return nullptr;
  // The space itself ends the line, so no pair is looked up.
  if (AtFinalSpace && !SkipSpaces && Text[Index] == Space) return Text + Index;
  Integer i = Index;
  if (SkipSpaces) {
    Integer j = i;
    while (j >= 0 && Text[j] == Space) --j;
    // When there are only spaces up to Index, j reaches -1 and i stays at Index.
    if (j >= 0) i = j;
  }
  // The character after the position. When i is the low half of a surrogate pair (the last code
  // unit of a text that ends in one, or a pair cut by the line's end), the pair is that character:
  // its class is 12 and the search starts before it, so that the break before the pair is found
  // and the pair itself is never split. A lone low surrogate keeps its class, which allows no break.
  if (i > 0 && IsLowSurrogate(Text[i]) && IsHighSurrogate(Text[i - 1])) --i;
  Byte after = IsHighSurrogate(Text[i]) ? LetterClass : ClassOf(Text[i]);
  for (Integer d = i - 1; d >= 0; --d) {
    // Spaces leave after unchanged, so the pair looked up is the two characters around them. A 2
    // therefore holds across spaces: in "( a" no break is allowed behind the bracket.
    if (Text[d] == Space) continue;
    Byte before = ClassOf(Text[d]);
    bool pair = false;
    if (before == LowSurrogateClass) {
      if (d > 0 && IsHighSurrogate(Text[d - 1])) {
        // Moving to the high half lets the next loop step reach the character before the pair.
        --d;
        pair = true;
      }
      before = LetterClass;
    }
    Integer last = pair ? d + 1 : d;  // the character's last code unit
    Byte v = RVLBPairTable[before][after];
    // last + 1 <= i: the character lies before the position.
    if (v == 1 && Text[last + 1] != Space) v = 2;
    // A 1 that gets here has a space behind the character; otherwise it became 2 above. The spaces
    // up to the position are then added to the line that ends.
    if (v == 0 || v == 1) {
      while (last + 1 < i && Text[last + 1] == Space) ++last;
      return Text + last;
    }
    // The break is barred here, so the character just examined becomes the following one for the
    // next position to the left.
    after = before;
  }
  return nullptr;
}

// Walks forward, with the class of the character last passed in PrevClass, to the first pair that
// allows a break. With PrevChar 0, "ab cd" answers 2: b and c give 1 and a space lies between
// them. "a-b" also answers 2, since class 16 before class 12 gives 0.
Integer RVLBFindFirstBreak(const Char* Text, Integer Length, Char PrevChar, Integer PrevClass, Integer& LastClass,
                           Char& LastChar, bool SpacesBefore) {
  // LastChar is not written here, so a caller that tells the outcomes apart by LastChar must deal
  // with an empty text itself.
  if (!Text || Length <= 0) return 0;
  Integer i = 0;
  if (PrevChar == 0) {
    // The first character stands in for the previous one; a surrogate pair there is one
    // character, so the scan starts behind both of its code units.
    PrevClass = ClassForward(Text, Length, i);
    ++i;
    // With no character before them, earlier spaces cannot lead to a break; clearing the flag also
    // rules out the answer -1.
    SpacesBefore = false;
  } else if (PrevClass < 0 || PrevClass >= RVLBClassCount) {
    // PrevClass selects a row of the pair table, so a value outside 0..23 must not get through.
    PrevClass = LetterClass;
  }
  // Both returns inside the loop leave this 0 in place, which tells the caller that an opportunity
  // was found.
  LastChar = 0;
  bool spaced = SpacesBefore;
  bool passedNonSpace = false;
  for (; i < Length; ++i) {
    if (Text[i] == Space) {
      spaced = true;
      continue;
    }
    // Kept because ClassForward may move i to the low half of a pair, while the break lies before
    // the high half.
    Integer start = i;
    Byte c = ClassForward(Text, Length, i);
    Byte v = RVLBPairTable[PrevClass][c];
    if (v == 0 || (v == 1 && spaced)) {
      // The break lies at spaces that stood before Text, hence -1. Without such spaces the answer
      // can be 0: with "a" before and " b" as Text, start goes back from 1 to 0.
      if (!passedNonSpace && SpacesBefore) return -1;
      while (start > 0 && Text[start - 1] == Space) --start;
      return start;
    }
    // A new space must be seen after this character before a 1 allows a break again.
    PrevClass = c;
    spaced = false;
    passedNonSpace = true;
  }
  // No opportunity was found. The space is the answer for a text of spaces and is replaced below
  // when another character exists.
  LastChar = Space;
  Integer last = LastNonSpace(Text, Length);
  if (last < 0) return 0;
  LastChar = Text[last];
  // A pair at the end counts as 12, so the search in the next item starts from the class the pair
  // would have inside one text.
  LastClass = ClassAtEnd(Text[last]);
  return last + 1;
}

// Keeps the end found so far in resItem and resOffs and moves it forward while no break turns up.
// With "foo" as item 0 and "bar baz" as item 1 on one line, ItemNo 0 becomes 1 and Offs 4, just
// behind "bar". Both functions in Displayed must be set, because calling an empty std::function
// throws.
bool FindWordEndAcrossItems(TCustomRVData& RVData, const TRVLBDisplayedItems& Displayed, Integer& ItemNo,
                            Integer& Offs) {
  Integer count = RVData.ItemCount();
  if (ItemNo < 0 || ItemNo >= count) {
    Offs = -1;
    return false;
  }
  // A negative StyleNo marks an item that is handled as an object.
  auto isText = [&RVData](Integer i) { return RVData.GetItem(i)->StyleNo >= 0; };
  // The word ends at (resItem, resOffs) unless it is found to run on.
  Integer resItem = ItemNo;
  Integer resOffs = RVData.GetOffsAfterItem(ItemNo);
  // The last non-space character before the scan position, its class and whether spaces follow it.
  Char prevChar = 0;
  Integer prevClass = LetterClass;
  bool spacesBefore = false;
  // Text behind an object is not joined to it, so from an object the end can move on only over
  // kept objects.
  bool afterObject = !isText(ItemNo);
  if (!afterObject) {
    // Looks back along the line because the start item may be empty or hold only spaces. It stops
    // at an object, at a non-space character or after the line's first item, since earlier text
    // stands on another line.
    for (Integer j = ItemNo; j >= 0; --j) {
      if (j != ItemNo && Displayed.IsItemNotDisplayed(j)) continue;
      if (!isText(j)) break;
      const TRVUnicodeString& s = RVData.GetItemTextW(j);
      Integer len = static_cast<Integer>(s.size());
      Integer last = LastNonSpace(s.data(), len);
      // For an empty text, last and len - 1 are both -1, so it does not count as spaces.
      if (last < len - 1) spacesBefore = true;
      if (last >= 0) {
        prevChar = s[last];
        prevClass = ClassAtEnd(prevChar);
        break;
      }
      if (Displayed.IsDisplayedFromNewLine(j)) break;
    }
  }
  for (Integer k = ItemNo + 1; k < count; ++k) {
    bool hidden = Displayed.IsItemNotDisplayed(k);
    // The question about a new line is put for displayed items only; a hidden item is passed over
    // and does not end the word.
    if (!hidden && Displayed.IsDisplayedFromNewLine(k)) break;
    if (hidden) continue;
    if (!isText(k)) {
      // An object kept with the text before it (a note reference) belongs to the word.
      if (!RVData.GetItem(k)->GetBoolValue(rvbpKeepWithPrior)) break;
      // Offset 1 lies behind the object. More kept objects may follow, but the next text ends the
      // search through afterObject.
      resItem = k;
      resOffs = 1;
      afterObject = true;
      continue;
    }
    if (afterObject) break;
    const TRVUnicodeString& s = RVData.GetItemTextW(k);
    // An empty text must not reach RVLBFindFirstBreak: lastChar would stay 0, and the answer 0
    // would read as a break at the item's start.
    if (s.empty()) {
      if (RVData.IsWideEmptyTextItem(k)) break;
      continue;
    }
    // Starts from the current class because a text of spaces leaves LastClass untouched.
    Integer lastClass = prevClass;
    Char lastChar = 0;
    Integer len = static_cast<Integer>(s.size());
    Integer r = RVLBFindFirstBreak(s.data(), len, prevChar, prevClass, lastClass, lastChar, spacesBefore);
    if (r < 0) break;  // the word ended before this item
    if (lastChar == 0) {
      // Offsets in text start at 1, so r = 0 gives offset 1, the start of item k.
      ItemNo = k;
      Offs = r + 1;
      return true;
    }
    if (lastChar == Space) {
      // Spaces only: they end a word that was there; with none, the search is over.
      if (prevChar == 0) break;
      // The end is not moved, so these spaces stay outside unless the word goes on behind them, as
      // when a closing bracket follows: class 12 before class 2 gives 2.
      spacesBefore = true;
      continue;
    }
    // No break in this text, so the end moves behind its last non-space character, which becomes
    // the previous one for the next item.
    resItem = k;
    resOffs = r + 1;
    spacesBefore = s.back() == Space;
    prevChar = lastChar;
    prevClass = lastClass;
  }
  ItemNo = resItem;
  Offs = resOffs;
  return true;
}
