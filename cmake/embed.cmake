# Turns a binary file into a C++ source defining
#   const uint8_t SYMBOL[]  and  const uint32_t kSYMBOLSize
# in namespace show. Run as: cmake -DIN=file -DOUT=file.cpp -DSYMBOL=Name -P embed.cmake
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR bytes "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" body "${body}")
file(WRITE "${OUT}" "// Generated from ${IN} at build time. Do not edit.\n#include <cstdint>\nnamespace show {\nextern const uint8_t ${SYMBOL}[];\nextern const uint32_t k${SYMBOL}Size;\nalignas(4) const uint8_t ${SYMBOL}[] = {\n${body}\n};\nconst uint32_t k${SYMBOL}Size = ${bytes};\n}  // namespace show\n")
