// Marks a function as one of the library's exports. The linker's version script then keeps
// exactly the functions that the public headers declare.
#pragma once

#if defined(_WIN32)
#define METAINK_EXPORT extern "C" __declspec(dllexport)
#else
#define METAINK_EXPORT extern "C" __attribute__((visibility("default")))
#endif
