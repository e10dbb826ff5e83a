/*
 * Gives each language its chip colour and icon from one constant table. The rows are keyed by
 * value name, and the first lookup resolves these names into an array of row pointers indexed by
 * the Language value. Later lookups only index that array. Both public functions go through the
 * same lookup, so a table that doesn't match the enumeration shows up at the first call of either.
 */
#include "render/language_chips.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/fault.h"

namespace rg {
namespace {

// One table row. The name must be one that from_value_name<Language> accepts, since it is the only
// link between the row and its language. The icon is a code point, not UTF-8 bytes, and needs the
// 32-bit type: the php row's 0xF031F doesn't fit in 16 bits.
struct ChipRow {
  std::string_view value_name;
  uint32_t rgb;  // 0xRRGGBB
  char32_t icon;
};

// Keyed by value name: the Language numbering follows the output names, a different order.
constexpr ChipRow kChipRows[] = {
    {"abap", 0xE8274B, 0x25CF},
    {"abnf", 0x555E25, 0x25CF},
    {"ada", 0x02F88C, 0xE6B5},
    {"agda", 0x315665, 0x25CF},
    {"arduino", 0xF34B7D, 0xF34B},
    {"assembly", 0x6E4C13, 0xE6AB},
    {"ats", 0x1AC620, 0x25CF},
    {"autohotkey", 0x6594B9, 0x25CF},
    {"bash", 0x89E051, 0xEBCA},
    {"batch", 0xC1F12E, 0xEBC4},
    {"c", 0x555555, 0xE61E},
    {"ceylon", 0xDFA535, 0xE78B},
    {"clojure", 0xDB5855, 0xE768},
    {"cmake", 0xDA3434, 0xE794},
    {"coffeescript", 0x244776, 0xE751},
    {"coldfusion", 0xED2CD6, 0xE645},
    {"coq", 0xD0B68C, 0x25CF},
    {"c++", 0xF34B7D, 0xE61D},
    {"crystal", 0x000100, 0xE62F},
    {"c#", 0x178600, 0xE648},
    {"css", 0x563D7C, 0xE749},
    {"cuda", 0x73B303, 0x25CF},
    {"d", 0xBA595E, 0xE7AF},
    {"dart", 0x00B4AB, 0xE64C},
    {"dockerfile", 0x384D54, 0xF308},
    {"emacs-lisp", 0xC065DB, 0xE632},
    {"elixir", 0x8847B9, 0xE62D},
    {"elm", 0x60B5CC, 0xE62C},
    {"emojicode", 0x60B5CC, 0xF1044},
    {"erlang", 0xB83998, 0xE7B1},
    {"fish", 0x4AAE47, 0xEE41},
    {"forth", 0x341708, 0x229E},
    {"fortran", 0x4D41B1, 0xF121A},
    {"fortranmodern", 0x4D41B1, 0xF121A},
    {"f#", 0xB845FC, 0xE7A7},
    {"gdscript", 0x355570, 0xE65F},
    {"gleam", 0xFFAFF3, 0x25CF},
    {"glsl", 0x5686A5, 0x25CF},
    {"go", 0x00ADD8, 0xE627},
    {"graphql", 0xE10098, 0xE662},
    {"groovy", 0x4298B8, 0xE775},
    {"haskell", 0x5E5086, 0xE777},
    {"haxe", 0xDF7900, 0xE666},
    {"hcl", 0xAACE60, 0x25CF},
    {"hlsl", 0xAACE60, 0x229E},
    {"holyc", 0xFFEFAF, 0xE61E},
    {"html", 0xE34C26, 0xE736},
    {"idris", 0xB30000, 0x25CF},
    {"java", 0xB07219, 0xE738},
    {"javascript", 0xF1E05A, 0xF2EE},
    {"json", 0x292929, 0xEB0F},
    {"jsonnet", 0x0064BD, 0x25CF},
    {"jsx", 0xF1E05A, 0xF2EE},
    {"julia", 0xA270BA, 0xE624},
    {"jupyter-notebooks", 0xDA5B0B, 0xE80F},
    {"just", 0x384D54, 0x25CF},
    {"kotlin", 0xA97BFF, 0xE634},
    {"lean", 0xFFFFFF, 0x25CF},
    {"lisp", 0x3FB68B, 0xE6B0},
    {"llvm", 0x185619, 0xE823},
    {"lua", 0x000080, 0xE620},
    {"makefile", 0x427819, 0xE673},
    {"markdown", 0x083FA1, 0xE73E},
    {"modelica", 0xDE1D31, 0x25CF},
    {"mojo", 0xFF4C1F, 0xEAF2},
    {"nim", 0xFFC200, 0xE677},
    {"nix", 0x7E7EFF, 0xF313},
    {"nushell", 0x4E9906, 0x25CF},
    {"objective-c", 0x438EFF, 0xE84D},
    {"ocaml", 0x3BE133, 0xE67A},
    {"odin", 0x60AFFE, 0x25CF},
    {"openscad", 0xE5CD45, 0xF34E},
    {"org", 0x77AA99, 0xE633},
    {"oz", 0xFAB738, 0x25CF},
    {"pascal", 0xE3F171, 0x25CF},
    {"perl", 0x0298C3, 0xE67E},
    {"php", 0x4F5D95, 0xF031F},
    {"powershell", 0x012456, 0xF0A0A},
    {"processing", 0x0096D8, 0x25CF},
    {"prolog", 0x74283C, 0xE7A1},
    {"protocol-buffers", 0x74283C, 0x25CF},
    {"purescript", 0x1D222D, 0xE630},
    {"python", 0x3572A5, 0xE73C},
    {"qml", 0x44A51C, 0x25CF},
    {"r", 0x198CE7, 0xE68A},
    {"racket", 0x3C5CAA, 0x25CF},
    {"raku", 0x0000FB, 0x25CF},
    {"razor", 0x512BE4, 0x25CF},
    {"renpy", 0xFF7F7F, 0xE88D},
    {"ruby", 0x701516, 0xE739},
    {"rust", 0xDEA584, 0xE7A8},
    {"sass", 0xA53B70, 0xE74B},
    {"scala", 0xC22D40, 0xE737},
    {"scheme", 0x1E4AEC, 0xE6B1},
    {"shell", 0x89E051, 0xF1183},
    {"slang", 0x1FBEC9, 0xF1C5},
    {"slint", 0x2379F4, 0x25CF},
    {"solidity", 0xAA6746, 0xE8A6},
    {"sql", 0xE38C00, 0xE737},
    {"svelte", 0xFF3E00, 0xE697},
    {"svg", 0xFF9900, 0xF0721},
    {"swift", 0xF05138, 0xE755},
    {"systemverilog", 0xDAE1C2, 0xF4BC},
    {"tcl", 0xE4CC98, 0xE7C4},
    {"tex", 0x3D6117, 0xE69B},
    {"text", 0xFFFFFF, 0xF09A8},
    {"toml", 0x9C4221, 0xE6B2},
    {"tsx", 0x2B7489, 0xE69D},
    {"twig", 0xC1D026, 0xE61C},
    {"typescript", 0x2B7489, 0xE69D},
    {"typst", 0x239DAD, 0xF37F},
    {"vala", 0xA56DE2, 0xE8D1},
    {"verilog", 0xB2B7F8, 0xF4BC},
    {"vhdl", 0xADB2CB, 0xF4BC},
    {"vimscript", 0x199F4B, 0xE7C5},
    {"visualbasic", 0x945DB7, 0xE8D5},
    {"vue", 0x199F4B, 0xE6A0},
    {"webassembly", 0x04133B, 0xE6A1},
    {"wolfram", 0xDD1100, 0x25CF},
    {"xaml", 0x0060AC, 0xF0673},
    {"xml", 0x0060AC, 0xF05C0},
    {"xsl", 0xEB8CEB, 0xF05C0},
    {"yaml", 0xCB171E, 0xE6A8},
    {"zig", 0xEC915C, 0xE6A9},
    {"zsh", 0x89E051, 0xF1183},
};
// Stops the build when a language is added without a row, or a row without a language. Equal
// counts alone don't prove a match, as one name could be listed twice while another is left out;
// the checks in chip_row cover that.
static_assert(std::size(kChipRows) == value_count<Language>);

// Finds the row by the numeric value of the language. The returned reference points into the
// constant table, so it stays valid for the whole run. The function-local static is filled on the
// first call, and the language guarantees one initialization even when threads make that call
// together.
const ChipRow& chip_row(Language language) {
  // Built once: the table position of every Language, found by its value name.
  static const std::array<const ChipRow*, value_count<Language>> by_language = [] {
    // The braces set every pointer to null, which the completeness check below relies on to spot a
    // slot that was not filled.
    std::array<const ChipRow*, value_count<Language>> rows{};
    for (const ChipRow& row : kChipRows) {
      const std::optional<Language> language = from_value_name<Language>(row.value_name);
      // Catches a misspelt or renamed value name; the dereference on the next line needs a
      // language to be present.
      if (!language) fault("chip table names an unknown language");
      rows[static_cast<size_t>(*language)] = &row;
    }
    // With as many rows as languages, a duplicate name overwrites its own slot and leaves another
    // one null, so this loop finds duplicates as well as omissions.
    for (const ChipRow* row : rows) {
      if (row == nullptr) fault("chip table misses a language");
    }
    return rows;
  }();
  const auto index = static_cast<size_t>(language);
  // An enum can hold a number outside its named values through a cast, and the array access below
  // does no bounds check of its own.
  if (index >= by_language.size()) fault("Language value out of range");
  return *by_language[index];
}

}  // namespace

// Splits 0xRRGGBB into bytes; each cast keeps only the low eight bits of the shifted value. For
// go, 0x00ADD8 gives red 0x00, green 0xAD and blue 0xD8, that is 0, 173 and 216.
TermColor legend_color(Language language) {
  const uint32_t rgb = chip_row(language).rgb;
  return TermColor::rgb(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                        static_cast<uint8_t>(rgb));
}

// Returns the code point as it stands in the table: U+E7A8 for rust, and the filler U+25CF for
// abap. The caller has to encode it before it can go into a segment's text.
char32_t nerd_font_icon(Language language) { return chip_row(language).icon; }

}  // namespace rg
