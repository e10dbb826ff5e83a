/*
 * Builds one RunOptions from the command line, the optional configuration file and the defaults.
 * merge_run_options takes both sources by value and moves their fields out, first into the info
 * options and then into the render options. The pick helpers settle single values and pick_list
 * settles lists, while switches are or'ed. Only a file's author pattern that does not compile
 * makes the merge fail.
 */
#include "cli/merge_options.h"

#include "cli/cli.h"
#include "cli/config.h"
#include "model/option_values.h"
#include "platform/environment.h"
#include "util/file_read.h"
#include "util/utf8.h"

namespace rg {
namespace {

// The command line beats the file, and the file beats the default: with 5 on the command line and
// 3 in the file, the result is 5. The winning value is moved out but its optional stays engaged,
// so each field must be picked only once.
template <class T>
T pick(std::optional<T>& command_line, std::optional<T>& file, T fallback) {
  if (command_line) return std::move(*command_line);
  if (file) return std::move(*file);
  return fallback;
}

// For options without a default here: when both sources are absent the result is absent too, and
// the reader of the options has to handle that.
template <class T>
std::optional<T> pick(std::optional<T>& command_line, std::optional<T>& file) {
  if (command_line) return std::move(command_line);
  return std::move(file);
}

// What counts is whether the command line gave a list, not whether it has elements: an empty list
// given there still replaces the file's. The file's side is a plain vector, so there a missing
// list and an empty one look the same.
template <class T>
std::vector<T> pick_list(std::optional<std::vector<T>>& command_line, std::vector<T>& file) {
  return command_line ? std::move(*command_line) : std::move(file);
}

}  // namespace

bool use_true_color(When when, const Environment& env) {
  switch (when) {
    case When::Always: return true;
    case When::Never: return false;
    case When::Auto: break;
  }
  auto colorterm = env.get("COLORTERM");
  // The match is exact and case-sensitive, so "TrueColor" gives false, as does an unset variable.
  return colorterm && is_valid_utf8(*colorterm) &&
         (*colorterm == "truecolor" || *colorterm == "24bit");
}

Result<RunOptions> merge_run_options(Cli cli, std::optional<Config> config,
                                     const Environment& env) {
  // A default Config stands in for a missing file, so the merging below needs no separate case for
  // it.
  Config file = config ? std::move(*config) : Config{};
  RunOptions options;

  InfoOptions& info = options.info;
  InfoArgs& args = cli.info;
  info.input = std::move(cli.input);
  info.disabled_fields = pick_list(args.disabled_fields, file.disabled_fields);
  // With an or, a switch that is true in the file stays on whatever the command line holds. The
  // same goes for the other switches below.
  info.no_title = args.no_title || file.no_title;
  info.number_of_authors =
      pick(args.number_of_authors, file.number_of_authors, kDefaultNumberOfAuthors);
  info.number_of_languages =
      pick(args.number_of_languages, file.number_of_languages, kDefaultNumberOfLanguages);
  info.number_of_file_churns =
      pick(args.number_of_file_churns, file.number_of_file_churns, kDefaultNumberOfFileChurns);
  info.churn_pool_size = pick(args.churn_pool_size, file.churn_pool_size);
  info.activity_months = pick(args.activity_months, file.activity_months, kDefaultActivityMonths);
  info.exclude = pick_list(args.exclude, file.exclude);
  // The command line's value moves straight across, whereas the file holds a pattern that still
  // has to be compiled. When the command line gives one, a bad pattern in the file raises no error
  // here.
  if (args.ignore_author) {
    info.ignore_author = std::move(args.ignore_author);
  } else if (file.ignore_author) {
    auto compiled = UserRegex::compile(*file.ignore_author);
    if (!compiled.ok()) {
      return std::move(compiled).error().context("Invalid `ignore-author` in the config file");
    }
    info.ignore_author = std::move(compiled).value();
  }
  info.no_merges = args.no_merges || file.no_merges;
  info.email = args.email || file.email;
  info.http_url = args.http_url || file.http_url;
  info.hide_token = args.hide_token || file.hide_token;
  info.include_hidden = args.include_hidden || file.include_hidden;
  if (args.language_types) {
    info.language_types = std::move(*args.language_types);
  } else if (file.language_types) {
    info.language_types = std::move(*file.language_types);
  }  // else kDefaultLanguageTypes, as InfoOptions starts

  RenderOptions& render = options.render;
  render.ascii_colors = pick_list(cli.ascii.ascii_colors, file.ascii_colors);
  render.text_colors = pick_list(cli.text_formatting.text_colors, file.text_colors);
  render.image = pick(cli.image.image, file.image);
  render.image_protocol = pick(cli.image.image_protocol, file.image_protocol);
  render.ascii_input = pick(cli.ascii.ascii_input, file.ascii_input);
  render.color_resolution =
      pick(cli.image.color_resolution, file.color_resolution, kDefaultColorResolution);
  render.no_art = cli.visuals.no_art || file.no_art;
  render.no_bold = cli.text_formatting.no_bold || file.no_bold;
  render.iso_time = cli.text_formatting.iso_time || file.iso_time;
  render.nerd_fonts = cli.visuals.nerd_fonts || file.nerd_fonts;
  render.no_color_palette = cli.visuals.no_color_palette || file.no_color_palette;
  render.output = pick(cli.developer.output, file.output);
  render.number_separator =
      pick(cli.text_formatting.number_separator, file.number_separator, kDefaultNumberSeparator);
  render.ascii_language = pick(cli.ascii.ascii_language, file.ascii_language);
  // Last, so a bad file pattern fails before COLORTERM is looked at.
  render.true_color =
      use_true_color(pick(cli.ascii.true_color, file.true_color, kDefaultTrueColor), env);
  return options;
}

}  // namespace rg
