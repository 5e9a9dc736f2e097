# Every element code, read from the list of codes into ${METAINK_ELEMENT_CODES_DIR}/
# element_codes.inc, so that the element targets (and the tests that replay their inputs) pick
# real ones.
set(METAINK_ELEMENT_CODES_DIR ${PROJECT_BINARY_DIR}/generated/fuzz)
file(STRINGS ${PROJECT_SOURCE_DIR}/src/element/codes.h METAINK_CODE_LINES
     REGEX "^inline constexpr Code k[A-Za-z0-9]+ = [0-9]+;")
set(METAINK_CODES "")
foreach(line IN LISTS METAINK_CODE_LINES)
  string(REGEX REPLACE "^inline constexpr Code (k[A-Za-z0-9]+) = .*" "element::\\1," name "${line}")
  string(APPEND METAINK_CODES "${name}\n")
endforeach()
file(CONFIGURE OUTPUT ${METAINK_ELEMENT_CODES_DIR}/element_codes.inc CONTENT "${METAINK_CODES}")
