// The answers of ports above a switch, as the padding requests would remember
// them, for the division to look up: a table the tests fill, and the lookup
// the division is handed. As in the padding cache, key 0 names no answer.
#pragma once

#include <map>
#include <ostream>

#include "include/efi_status.h"
#include "include/hpc_types.h"

namespace topology_test {

// The four divided quantities of one answer.
struct Four {
  UINT8 busCount;
  UINT16 memSizeMb;
  UINT16 pmemSizeMb;
  UINT8 ioSizeKb;
  bool operator==(const Four& o) const {
    return busCount == o.busCount && memSizeMb == o.memSizeMb && pmemSizeMb == o.pmemSizeMb &&
           ioSizeKb == o.ioSizeKb;
  }
};

inline void PrintTo(const Four& f, std::ostream* os) {
  *os << "{" << int{f.busCount} << ", " << f.memSizeMb << ", " << f.pmemSizeMb << ", "
      << int{f.ioSizeKb} << "}";
}

inline std::map<HpcAddressKey, Four> gAnswers;

inline EFI_STATUS LookupAnswer(HpcAddressKey key, UINT8& busCount, UINT16& memSizeMb,
                               UINT16& pmemSizeMb, UINT8& ioSizeKb) {
  auto found = gAnswers.find(key);
  if (key != 0 && found != gAnswers.end()) {
    busCount = found->second.busCount;
    memSizeMb = found->second.memSizeMb;
    pmemSizeMb = found->second.pmemSizeMb;
    ioSizeKb = found->second.ioSizeKb;
  }
  return EFI_SUCCESS;
}

inline void StoreAnswer(HpcAddressKey key, const Four& answer) { gAnswers[key] = answer; }

}  // namespace topology_test
