/*
 * Supplies the banner that the dialogue prints row by row through print_text, with its row count.
 * The build must define VERRANT_VERSION, which is joined into one row when compiled.
 */
#include "dialogue/texts.h"

#include <iterator>

// The version is written once, in CMakeLists.txt, and given to this file when
// it is built.
#ifndef VERRANT_VERSION
#error "VERRANT_VERSION must be defined"
#endif

// Each row ends in a line feed, which the console writes as CR LF. VERRANT_VERSION must expand to
// a string literal so that its row joins at compile time.
const char *const banner_rows[] = {
    " \n",
    "                        TTTTTTT                              k \n",
    "                        TTTTTTT                              k \n",
    "                          TTT                                k \n",
    "                          TTT    r rrr   aaa   v   v   eee   k   k \n",
    "                          TTT    rr  r      a  v   v  e   e  k  k \n",
    "                          TTT    rr      aaaa  v   v  e   e  k k \n",
    "                          TTT    r      a   a   v v   eeeee  kk \n",
    "                          TTT    r      a   a   v v   e      k k \n",
    "                          TTT    r      a  aa   v v   e   e  k  k \n",
    "                          TTT    r       aa a    v     eee   k   k \n",
    " \n",
    " \n",
    "        Verrant v" VERRANT_VERSION "    \n",
    " \n",
    "        providing you with another means of storing 100 billion\n",
    "        files on your drive. This application is part of the  \n",
    "        Lumastra project \n",
    " \n",
    "        concept: Oriel Vance | code: Tamsin Okafor | info: www.example.com/verrant \n",
    "        --------------------------------------------------- \n",
};

// The count comes from the array, so adding or removing a row keeps print_banner's loop in bounds.
const int banner_row_count = std::size(banner_rows);
