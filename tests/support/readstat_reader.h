// An SPSS or Stata file read back through libreadstat's own parser, for the
// tests that hold a written file against what was meant: each variable's
// name, label and value labels, and every value (system-missing apart).
#pragma once

#include <readstat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gavrol::testing {

struct ReadVariable {
  std::string name;
  std::string label;
  std::string label_set;
  readstat_type_t type = READSTAT_TYPE_DOUBLE;
  std::string format;  // the display format ("F16.6", "%9.0g")
};

// A value as read: text for strings, a number otherwise; none when system-missing.
struct ReadValue {
  bool missing = false;
  double number = 0;
  std::string text;
};

struct StatFile {
  readstat_error_t error = READSTAT_OK;
  std::vector<ReadVariable> variables;
  std::vector<std::vector<ReadValue>> rows;
  // label set -> value (as text) -> label
  std::map<std::string, std::map<std::string, std::string>> value_labels;

  int Index(const std::string& name) const {
    for (std::size_t i = 0; i < variables.size(); ++i) {
      if (variables[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }
};

inline std::string ValueText(readstat_value_t value) {
  switch (readstat_value_type(value)) {
    case READSTAT_TYPE_STRING: {
      const char* text = readstat_string_value(value);
      return text == nullptr ? "" : text;
    }
    case READSTAT_TYPE_INT8:
    case READSTAT_TYPE_INT16:
    case READSTAT_TYPE_INT32:
      return std::to_string(readstat_int32_value(value));
    default: {
      const double d = readstat_double_value(value);
      return d == static_cast<long long>(d) ? std::to_string(static_cast<long long>(d))
                                            : std::to_string(d);
    }
  }
}

inline StatFile ReadStatisticsFile(const std::string& path, bool stata) {
  StatFile file;
  readstat_parser_t* parser = readstat_parser_init();
  readstat_set_variable_handler(
      parser, [](int, readstat_variable_t* variable, const char* labels, void* ctx) {
        auto* f = static_cast<StatFile*>(ctx);
        const char* label = readstat_variable_get_label(variable);
        const char* format = readstat_variable_get_format(variable);
        f->variables.push_back({readstat_variable_get_name(variable), label ? label : "",
                                labels ? labels : "", readstat_variable_get_type(variable),
                                format ? format : ""});
        return static_cast<int>(READSTAT_HANDLER_OK);
      });
  readstat_set_value_handler(parser, [](int row, readstat_variable_t* variable,
                                        readstat_value_t value, void* ctx) {
    auto* f = static_cast<StatFile*>(ctx);
    if (static_cast<std::size_t>(row) >= f->rows.size()) {
      f->rows.resize(static_cast<std::size_t>(row) + 1,
                     std::vector<ReadValue>(f->variables.size()));
    }
    ReadValue& v = f->rows[static_cast<std::size_t>(row)]
                          [static_cast<std::size_t>(readstat_variable_get_index(variable))];
    v.missing = readstat_value_is_system_missing(value) != 0;
    if (readstat_value_type(value) == READSTAT_TYPE_STRING) {
      v.text = ValueText(value);
    } else if (!v.missing) {
      v.number = readstat_value_type(value) == READSTAT_TYPE_DOUBLE ? readstat_double_value(value)
                                                                    : readstat_int32_value(value);
      v.text = ValueText(value);
    }
    return static_cast<int>(READSTAT_HANDLER_OK);
  });
  readstat_set_value_label_handler(
      parser, [](const char* set, readstat_value_t value, const char* label, void* ctx) {
        static_cast<StatFile*>(ctx)->value_labels[set][ValueText(value)] = label;
        return static_cast<int>(READSTAT_HANDLER_OK);
      });
  file.error = stata ? readstat_parse_dta(parser, path.c_str(), &file)
                     : readstat_parse_sav(parser, path.c_str(), &file);
  readstat_parser_free(parser);
  return file;
}

}  // namespace gavrol::testing
