#include "render/render_options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "interaction/size_option.h"
#include "pictures/png_picture.h"
#include "render/escapes.h"

namespace {

constexpr const char* DEFAULT_OUTPUT = "curvplot";  // and the format's extension

// The outcome of reading an option's value: ok, or why not.
struct ArgumentResult {
  bool ok;
  std::string error;
};

// The bytes a --keys or --answers text stands for.
ArgumentResult decode(std::string_view text, std::string& bytes) {
  const EscapeResult decoded = decode_escapes(text, bytes);
  return {decoded.ok, decoded.ok ? "" : decoded.error};
}

// A whole number from 1 to MAX_SCALE, and nothing else.
ArgumentResult parse_scale(std::string_view text, int& scale) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, scale);
  if (error != std::errc() || stop != end || scale < 1 || scale > MAX_SCALE)
    return {false, "must be a whole number from 1 to " + std::to_string(MAX_SCALE)};
  return {true, {}};
}

bool theme_named(std::string_view name, Theme& theme) {
  if (name == "dark") {
    theme = Theme::DARK;
  } else if (name == "light") {
    theme = Theme::LIGHT;
  } else {
    return false;
  }
  return true;
}

bool format_named(std::string_view name, PictureFormat& format) {
  if (name == "png") {
    format = PictureFormat::PNG;
  } else if (name == "svg") {
    format = PictureFormat::SVG;
  } else if (name == "pdf") {
    format = PictureFormat::PDF;
  } else {
    return false;
  }
  return true;
}

const char* extension_of(PictureFormat format) {
  return format == PictureFormat::SVG ? ".svg" : format == PictureFormat::PDF ? ".pdf" : ".png";
}

// The extension of the last part of path, in lower case: "" for none ("-",
// "/dev/stdout", "plot", ".hidden").
std::string extension_in(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= start) return "";
  std::string extension = path.substr(dot + 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

// The output and its format: --format when given; else the extension of -o,
// one of png, svg and pdf, or PNG for a name without one (a device, "-").
ArgumentResult read_output(const ParsedArguments& parsed, RenderOptions& options) {
  const char* format = option_value(RENDER_RULES, parsed, "--format");
  if (format != nullptr && !format_named(format, options.picture.format))
    return {false, "--format: must be png, svg or pdf"};
  const char* output = option_value(RENDER_RULES, parsed, "-o");
  if (output == nullptr) {
    options.output = std::string(DEFAULT_OUTPUT) + extension_of(options.picture.format);
  } else {
    options.output = output;
    if (options.output.empty()) return {false, "-o: the file name is empty"};
    const std::string extension = extension_in(options.output);
    if (format == nullptr && !extension.empty() && !format_named(extension, options.picture.format))
      return {false, "-o: ." + extension + " is no picture format (.png, .svg or .pdf), and no --format is given"};
  }
  if (options.dialogue && options.picture.format != PictureFormat::PNG)
    return {false, "--dialogue: the questions' screen is written as a PNG only"};
  return {true, {}};
}

// Reads the values of the options given into options; fails on a value that
// does not read, naming the option.
ArgumentResult read_option_values(const ParsedArguments& parsed, RenderOptions& options) {
  options.dialogue = option_value(RENDER_RULES, parsed, "--dialogue") != nullptr;
  options.definitions = parsed.operands;
  ArgumentResult result{true, {}};
  if (const char* keys = option_value(RENDER_RULES, parsed, "--keys")) {
    result = decode(keys, options.keys);
    if (!result.ok) return {false, "--keys: " + result.error};
  }
  if (const char* events = option_value(RENDER_RULES, parsed, "--events")) {
    const EventsResult read = parse_events(events, options.events);
    if (!read.ok) return {false, "--events: " + read.error};
  }
  if (const char* answers = option_value(RENDER_RULES, parsed, "--answers")) {
    result = decode(answers, options.answers);
    options.has_answers = true;
    if (result.ok && options.answers.find('\0') != std::string::npos)
      result = {false, "the answers cannot hold a NUL byte"};
    if (!result.ok) return {false, "--answers: " + result.error};
  }
  if (const char* size = option_value(RENDER_RULES, parsed, "--size")) {
    if (!read_picture_size(size, options.size)) return {false, std::string("--size: ") + SIZE_RULE};
  }
  if (const char* scale = option_value(RENDER_RULES, parsed, "--scale")) {
    result = parse_scale(scale, options.picture.scale);
    if (!result.ok) return {false, "--scale: " + result.error};
    // The picture written is the size the last resize among the events leaves
    // (the questions' screen of --dialogue takes no events).
    const PictureSize written =
        options.dialogue || options.events.sizes.empty() ? options.size : options.events.sizes.back();
    if (std::max(written.width, written.height) * options.picture.scale > MAX_PNG_SIDE)
      return {false,
              "--scale: the picture enlarged would be more than " + std::to_string(MAX_PNG_SIDE) + " pixels on a side"};
  }
  if (const char* theme = option_value(RENDER_RULES, parsed, "--theme")) {
    if (!theme_named(theme, options.picture.theme)) return {false, "--theme: must be dark or light"};
  }
  return read_output(parsed, options);
}

}  // namespace

RenderCommandLine read_render_command_line(int argc, const char* const* argv) {
  RenderCommandLine command;
  command.parsed = parse_arguments(RENDER_RULES, argc, argv);
  command.action = command.parsed.action;
  command.problem = command.parsed.problem;
  if (command.action != ArgumentAction::RUN) return command;
  const ArgumentResult values = read_option_values(command.parsed, command.options);
  if (!values.ok) {
    command.action = ArgumentAction::USAGE_ERROR;
    command.problem = values.error;
  }
  return command;
}
