#pragma once

// The fuzz transfer curve: 513 entries, entry i the output for a driven input of
// (i - 256) / 255, so entries 1..511 cover -1..1; entry 512 (0) is a guard that a clamped input
// reads with weight 0. Built once from measured points, read-only afterwards.
inline constexpr int kFuzzTableSize = 513;
// The entry for a driven input of 0.
inline constexpr int kFuzzRest = 256;

[[nodiscard]] const float* ovsp_fuzz_table() noexcept;

// The measured points the table passes through exactly.
struct ovsp_fuzz_point {
    int index;
    float value;
};
inline constexpr ovsp_fuzz_point kFuzzPoints[] = {
    {0, -0.988682f},   {32, -0.939727f},  {64, -0.876845f},  {96, -0.79995f},   {128, -0.705182f},
    {160, -0.585544f}, {192, -0.431714f}, {224, -0.231045f}, {251, -0.026929f}, {252, -0.019058f},
    {253, -0.011187f}, {254, -0.00342f},  {255, 0.0f},       {256, 0.001333f},  {257, 0.002665f},
    {258, 0.003998f},  {259, 0.010531f},  {260, 0.018365f},  {288, 0.236449f},  {320, 0.448938f},
    {352, 0.606625f},  {384, 0.722957f},  {416, 0.812374f},  {448, 0.882956f},  {480, 0.940057f},
    {511, 0.98073f}};
