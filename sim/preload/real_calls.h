/* The C library's own functions behind the ones this library interposes, found with
 * dlsym(RTLD_NEXT) on first use. */
#ifndef PELMIX_PRELOAD_REAL_CALLS_H
#define PELMIX_PRELOAD_REAL_CALLS_H

#include <dlfcn.h>

/* Declares `name_fn real_name(void)` returning the next definition of name. */
#define REAL_CALL(ret, name, params)                                   \
    typedef ret(*name##_fn) params;                                    \
    static inline name##_fn real_##name(void)                          \
    {                                                                  \
        static name##_fn next;                                         \
        if (!next)                                                     \
            next = (name##_fn)dlsym(RTLD_NEXT, #name);                 \
        return next;                                                   \
    }

#endif
