/* The built-in driver's error numbers and its error stack.
 *
 * Every failure inside the driver pushes one number onto a bounded stack; the number is also the
 * status of the element being handled. Filters may push their own numbers the same way. The
 * binding inquires, pops and empties the stack with the error-stack elements.
 */
#ifndef METAINK_ERRORS_H
#define METAINK_ERRORS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Numbers the driver pushes. */
enum {
  DRIVER_ERROR_LOCAL_MEMORY = 21,   /* no memory for a metafile's object table */
  DRIVER_ERROR_OUTPUT_KIND = 22,    /* the output kind is not one of 1, 2, 3, 6, 7 */
  DRIVER_ERROR_GLOBAL_MEMORY = 300, /* allocating or growing memory failed */
  DRIVER_ERROR_RECORD_SIZE = 301,   /* a 16-bit record would exceed 65535 bytes */
  DRIVER_ERROR_WRITE = 303,         /* a metafile record, the output or the handle failed */
  DRIVER_ERROR_CANCELLED = 901      /* the host asked to cancel */
};

/* The most entries the stack holds; later errors overwrite the last entry. */
#define DRIVER_ERROR_STACK_SIZE 10

/* Pushes `error` onto the open driver's error stack and makes it the status of the current
 * element. A push of the number already on top leaves the stack as it is. Returns the element
 * serial recorded with the error (always 0), or 0 when no driver is open. */
uint32_t push_er(uint16_t error);

#ifdef __cplusplus
}
#endif

#endif /* METAINK_ERRORS_H */
