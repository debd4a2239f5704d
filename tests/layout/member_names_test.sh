#!/usr/bin/env bash
# tools/check_member_names on a small tree with one member of each kind it
# must refuse, beside the declarations it must let through.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/kermit"
cat >"$tree/src/kermit/records.h" <<'CPP'
struct Record {
  int WrongCase = 0;
  int fine = 1, AlsoWrong = 2;
  int Seq = 0;
  int trailing_ = 0;
  unsigned bits : 3;
  bool (*Hook)(int) = nullptr;
  static constexpr int kLimit = 4;
  enum class Mode { Alpha, Graph } mode = Mode::Alpha;
  struct Inner {
    char InnerWrong;
  } inner;
  // int CommentedOut;
  const char* text = "}; int InString;";
  Record(int a = {}, int b = 0) : fine{a}, trailing_(b) {}
  int Sum() const { int LocalVar = fine; return LocalVar; }
  bool operator==(const Record&) const = default;
};

class Engine {
  int missing;
  Engine& operator=(const Engine&) = default;
  int kept_ = 0;

 protected:
  int newLast_ = 0;

 public:
  Engine() = default;
  int value() const { return kept_; }
  int count = 0;
};
CPP

status=0
out=$("$check" "$tree/src") || status=$?
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }
[ "$status" = 1 ] || fail "exit status $status, not 1"
for want in "src/kermit/records.h:2: public member WrongCase is not snake_case" \
            "src/kermit/records.h:3: public member AlsoWrong is not snake_case" \
            "src/kermit/records.h:5: public member trailing_ has a trailing underscore" \
            "src/kermit/records.h:7: public member Hook is not snake_case" \
            "src/kermit/records.h:11: public member InnerWrong is not snake_case" \
            "src/kermit/records.h:21: private member missing is not snake_case with a trailing underscore" \
            "src/kermit/records.h:26: protected member newLast_ is not snake_case with a trailing underscore" \
            "7 member name(s) break the naming"; do
  grep -qxF "$want" <<<"$out" || fail "missing: $want"
done
[ "$(grep -c ': .* member ' <<<"$out")" = 7 ] || fail "reported more than the seven faults"

# The same tree with the faults put right passes.
sed -i 's/WrongCase/wrong_case/; s/AlsoWrong/also_wrong/; s/int trailing_ = 0/int trailing = 0/; s/trailing_(b)/trailing(b)/;
        s/(\*Hook)/(*hook)/; s/InnerWrong/inner_wrong/; s/int missing;/int missing_;/; s/newLast_/new_last_/' \
  "$tree/src/kermit/records.h"
out=$("$check" "$tree/src") || fail "the corrected tree still fails"
grep -qxF "every member name keeps to the naming" <<<"$out" || fail "no all-clear"
echo "every kind of fault found, nothing else"
