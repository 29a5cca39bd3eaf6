#pragma once

namespace quillmark {

// The preview's fit is defined by the x87's extended format: a 64-bit
// significand, rounded to nearest with ties to even. Where long double is
// another format (a double on 32-bit ARM, a 113-bit one on arm64 and
// s390x), or where double expressions keep extra precision (32-bit x86),
// these give the same results in integer arithmetic.

// a / b rounded to a 64-bit significand, then stored as a double (rounded
// again, to nearest with ties to even). b must not be 0.
double extendedQuotient(int a, int b);

// x * n rounded to a 64-bit significand, then to the nearest integer with
// ties to even. The result must fit in an int.
int extendedProductRounded(double x, int n);

}  // namespace quillmark
