// The fields of a request's records as the handlers read and answer them. A
// request may come without its records: reads then give nothing and answers
// go nowhere, so no handler writes through a missing record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvn/driver_messages.h"

namespace kvn_merge {

// The pointer argument at ParamRecord offset `offset` (584 on), as a T*.
template <class T>
T* Out(ParameterBlock& block, size_t offset) {
    return block.params != nullptr ? static_cast<T*>(kvn::PointerArgument(*block.params, offset)) : nullptr;
}

// The int32 at ParamRecord offset `offset` (100 on); 0 without the record.
inline int32_t Long(const ParameterBlock& block, size_t offset) {
    return block.params != nullptr ? block.params->longs[(offset - 100) / 4] : 0;
}

// The result at R 0, where the request has a reply record.
inline void Answer(ParameterBlock& block, int32_t result) {
    if (block.reply != nullptr) block.reply->result = result;
}

// Writes `value` where the pointer argument at `offset` points, when it does.
template <class T>
void Put(ParameterBlock& block, size_t offset, T value) {
    if (T* out = Out<T>(block, offset)) *out = value;
}

}  // namespace kvn_merge
