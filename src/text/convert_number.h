// Numbers on the command line and typed answers: decimal, held as signed
// 16-bit values.
#ifndef KELVOR_TEXT_CONVERT_NUMBER_H_
#define KELVOR_TEXT_CONVERT_NUMBER_H_

#include <cstdint>

namespace kelvor {

// Leading white space skipped (blank, tab, LF, VT, FF, CR), an optional
// sign, then digits up to the first non-digit; no digits gives 0. The low 16
// bits of the whole decimal value are kept, however long it is, so 70000
// gives 4464.
int16_t ConvertNumber(const char* text);

}  // namespace kelvor

#endif  // KELVOR_TEXT_CONVERT_NUMBER_H_
