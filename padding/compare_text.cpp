/*
 * Skips equal pairs but stops on the last one count allows, so the final subtraction always has a
 * pair.
 */
#include "padding/compare_text.h"

INTN CompareTextN(const CHAR16* first, const CHAR16* second, UINTN count) {
  if (count == 0) return 0;
  while (*first != 0 && *first == *second && count > 1) {
    ++first;
    ++second;
    --count;
  }
  return static_cast<INTN>(static_cast<UINT16>(*first)) -
         static_cast<INTN>(static_cast<UINT16>(*second));
}
