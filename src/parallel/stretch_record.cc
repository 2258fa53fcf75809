/*
 * Encodes a record on the stack first, so the vector grows by only the words written.
 */
#include "parallel/stretch_record.h"

namespace tavlo {

void AppendLongRecord(std::vector<std::uint16_t>& words, const StretchRecord& record) {
  std::uint16_t room[kMaxRecordWords];
  words.insert(words.end(), room, room + EncodeRecord(record, room));
}

}  // namespace tavlo
