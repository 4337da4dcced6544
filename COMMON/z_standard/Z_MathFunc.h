#pragma once
// The base library's own transcendental functions.
//
// The C library chooses different code paths on different processors, so any
// value the simulation reads (and every table it builds) is computed with these
// instead: plain IEEE double arithmetic only (argument reduction, table look-ups
// and polynomials evaluated partly in double-double), no fused multiply-adds, so
// every machine gets the same bits. Results are within one unit in the last
// place of the exact value (almost always the correctly rounded one).
//
// Special values follow the usual C rules: NaN in gives NaN out, a domain
// error (asin of 2, log of -1, sin of infinity, ...) gives NaN, overflow gives
// infinity and underflow zero. sqrt is exact in IEEE arithmetic and needs no
// counterpart here.

double Z_Sin(double x);
double Z_Cos(double x);
// Both at once, the same bits as Z_Sin(x) and Z_Cos(x), reducing x only once.
void Z_SinCos(double x, double* sinOut, double* cosOut);
double Z_Tan(double x);
double Z_Asin(double x);
double Z_Acos(double x);
double Z_Atan(double x);
double Z_Atan2(double y, double x);
double Z_Exp(double x);
double Z_Log(double x);
double Z_Pow(double x, double y);

// Float conveniences: the double result rounded to float. Sine, cosine and
// the inverse functions but the tangent's take a shorter path in plain double
// where it is sure to round to the same float, so they cost a fraction of the
// double forms.
float Z_SinF(float x);
float Z_CosF(float x);
void Z_SinCosF(float x, float* sinOut, float* cosOut);
inline float Z_TanF(float x) { return static_cast<float>(Z_Tan(x)); }
float Z_AsinF(float x);
float Z_AcosF(float x);
float Z_AtanF(float x);
float Z_Atan2F(float y, float x);
// The same for double arguments: the double result rounded to float.
void Z_SinCosToFloat(double x, float* sinOut, float* cosOut);
float Z_AcosToFloat(double x);
float Z_Atan2ToFloat(double y, double x);
inline float Z_ExpF(float x) { return static_cast<float>(Z_Exp(x)); }
inline float Z_LogF(float x) { return static_cast<float>(Z_Log(x)); }
inline float Z_PowF(float x, float y) { return static_cast<float>(Z_Pow(x, y)); }
