// The process-wide allocation seam of the codec; see codec_memory.h.
#include "storage/codec_memory.h"

namespace kelmor {

CodecMemory g_codec_memory;

}  // namespace kelmor
