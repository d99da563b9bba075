@@inner
\m "ƒ^{ƒA\x}"\n {ƒA\y}
