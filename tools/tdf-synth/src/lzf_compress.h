#pragma once

/* liblzf's compressor, compiled into this tool under its own name (see CMakeLists.txt). */
#ifdef __cplusplus
extern "C" {
#endif
unsigned int tdfsynth_lzf_compress(const void* in_data, unsigned int in_len, void* out_data, unsigned int out_len);
#ifdef __cplusplus
}
#endif
