#!/bin/sh
# Checks the instruction sets of a linked build of the library: check-target-isa.sh OBJDUMP LIBRARY.
# The linker keeps one copy of every inline function, whichever translation unit compiled it, so
# only the linked library shows what runs. In its disassembly:
#   - code outside the engine's target namespaces uses only the SSE2 baseline, which every x86
#     build assumes;
#   - code of vornel::engine::sse2, ::ssse3, ::avx2 and ::avx512 (functions whose names carry the
#     namespace, the loop templates instantiated for its types among them) uses only what its
#     path's CPU check guarantees: SSE2; SSSE3 (with SSE3) and POPCNT; AVX2 (with AVX and SSE4)
#     and POPCNT; AVX-512 F, BW, DQ and VL and all of those, but none of the later AVX-512
#     extensions (VPOPCNTDQ, CD, BITALG, VBMI, VBMI2, IFMA, VNNI, BF16, FP16, VP2INTERSECT, ER, PF,
#     4FMAPS, 4VNNIW), nor GFNI, VAES or VPCLMULQDQ, which some AVX-512 CPUs lack;
#   - every one of the four namespaces has code, so that the names and instructions were read.
# Allowed beyond SSE2 everywhere: tzcnt, which is how objdump shows `rep bsf` (the same result as
# bsf for the nonzero operands compilers emit it for, on every CPU), and xgetbv, which the path
# selection runs only after CPUID reports OSXSAVE. Nothing may use BMI, LZCNT, FMA, F16C, MOVBE,
# AES, SHA and the like, which no path's check asks for.
# Prints the first instruction beyond its namespace's set for each such function and exits 1.
set -eu
objdump=$1
library=$2

"$objdump" -d --demangle --no-show-raw-insn "$library" | awk -v library="$library" '
function rank(level) {
  return level == "sse2" ? 0 : level == "ssse3" ? 1 : level == "avx2" ? 2 : level == "avx512" ? 3 : 4
}
function described(level) {
  return level == "sse2" ? "SSE2" : level == "ssse3" ? "SSE3, SSSE3 or POPCNT" : level == "avx2" ? "AVX, AVX2 or SSE4" : level == "avx512" ? "AVX-512 F, BW, DQ or VL" : "an instruction set no path checks for"
}
# The instruction set an instruction needs, from its mnemonic and operands.
function needs(mnemonic, operands) {
  if (mnemonic ~ /^(vpopcnt[bwdq]|vpshufbitqmb|vpconflict|vplzcnt|vpbroadcastm|vpermb|vpermt2b|vpermi2b|vpmultishiftqb|vp(compress|expand)[bw]|vpshl?dv?[wdq]|vpshrdv?[wdq]|vpmadd52|vpdpbusds?|vpdpwssds?|vp4dpwssds?|v4fn?madd|vdpbf16|vcvtne2?ps2bf16|vp2intersect|vexp2|vrcp28|vrsqrt28|vgatherpf|vscatterpf|vgf2p8|vaes|vpclmul)/ || mnemonic ~ /^v[a-z0-9]*(ph|sh)$/) return "none"
  if (operands ~ /%zmm|%k[0-7]|%[xy]mm(1[6-9]|2[0-9]|3[01])|\{1to/ || mnemonic == "{evex}") return "avx512"
  if (mnemonic ~ /^(vpternlog|vpermt2|vpermi2|vp?compress|vp?expand|vpro[lr]|vpmovm2|vpmov[bwdq]2m|vp?blendm|valign|vrcp14|vrsqrt14|vrndscale|vscalef|vgetexp|vgetmant|vfixupimm|vfpclass|vrange|vreduce|vdbpsadbw|vpermw|vps[lr][la]vw|vpsraq|vpabsq|vpmullq|vcvtu|vextract[fi](32|64)x|vinsert[fi](32|64)x|vshuf[fi](32|64)x|vbroadcast[fi](32x[248]|64x[24])|k(mov|and|or|xor|xnor|not|shift|unpck|test|add))/) return "avx512"
  if (mnemonic ~ /^(andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|lzcnt|movbe|adcx|adox|rdrand|rdseed|cmpxchg16b|xsetbv|extrq|insertq)[bwlq]?$/) return "none"
  if (mnemonic ~ /^(vfn?m(add|sub)|vcvtph2ps|vcvtps2ph|aes|vaes|pclmul|vpclmul|sha1|sha256|prefetchw|xsave|xrstor|movnts[sd])/) return "none"
  if (mnemonic ~ /^v/ && mnemonic !~ /^ver[rw]$/) return "avx2"
  if (mnemonic ~ /^(blendv?p[sd]|dpp[sd]|extractps|insertps|movntdqa|mpsadbw|packusdw|pblendvb|pblendw|pcmpeqq|pextr[bdq]|phminposuw|pinsr[bdq]|pmaxs[bd]|pmaxu[wd]|pmins[bd]|pminu[wd]|pmov[sz]x|pmuldq|pmulld|ptest|round[ps][sd]|pcmp[ei]str|pcmpgtq|crc32)/) return "avx2"
  if (mnemonic ~ /^(addsubp[sd]|haddp[sd]|hsubp[sd]|lddqu|movddup|movs[hl]dup|fisttp|monitor|mwait|pabs[bwd]|palignr|phadd|phsub|pmaddubsw|pmulhrsw|pshufb|psign[bwd]|popcnt)/) return "ssse3"
  return "sse2"
}
# The instruction set a function may use: its target namespace'"'"'s, or the baseline outside them.
function allowedIn(name) {
  if (index(name, "vornel::engine::sse2::")) return "sse2"
  if (index(name, "vornel::engine::ssse3::")) return "ssse3"
  if (index(name, "vornel::engine::avx2::")) return "avx2"
  if (index(name, "vornel::engine::avx512::")) return "avx512"
  return "baseline"
}
/^[0-9a-f]+ <.*>:$/ {
  name = substr($0, index($0, "<") + 1)
  name = substr(name, 1, length(name) - 2)
  allowed = allowedIn(name)
  seen[allowed]++
  reported = 0
  next
}
/^ *[0-9a-f]+:\t/ {
  instructions[allowed]++
  text = substr($0, index($0, "\t") + 1)
  sub(/[ \t]+#.*/, "", text)
  count = split(text, word, " ")
  first = 1
  while (first < count && word[first] ~ /^(rep|repz|repe|repnz|repne|lock|data16|data32|addr16|addr32|cs|ds|es|ss|fs|gs|bnd|notrack|rex(\..*)?|\{vex3?\})$/) first++
  mnemonic = word[first]
  operands = ""
  for (k = first + 1; k <= count; k++) operands = operands " " word[k]
  need = needs(mnemonic, operands)
  limit = allowed == "baseline" ? "sse2" : allowed
  if (!reported && rank(need) > rank(limit)) {
    printf "  %s code %s: %s needs %s\n", allowed, name, text, described(need)
    reported = 1
    faults++
  }
}
END {
  for (i = split("sse2 ssse3 avx2 avx512", targets, " "); i > 0; i--) {
    if (!instructions[targets[i]]) {
      printf "  no code of vornel::engine::%s found: the library has no symbols, or the namespace was renamed\n", targets[i]
      faults++
    }
  }
  if (faults) {
    printf "%s: %d function(s) outside their instruction sets\n", library, faults
    exit 1
  }
  printf "%s: baseline code within SSE2; sse2 %d, ssse3 %d, avx2 %d, avx512 %d functions within their paths, of %d\n", library, seen["sse2"], seen["ssse3"], seen["avx2"], seen["avx512"], seen["sse2"] + seen["ssse3"] + seen["avx2"] + seen["avx512"] + seen["baseline"]
}'
