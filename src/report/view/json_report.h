// The report as one JSON object for a scheduler or a monitoring system:
// each program's comparison with every figure, ratio and verdict. Pure:
// returns the object, never prints it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/json_document.h"
#include "format/machine_file.h"
#include "report/model/companion_comparison.h"
#include "report/model/comparison.h"

// The version of the report's objects, the comparison's and the fleet's
// alike (doc/vantrel-report.1 lists their members). A member may be added
// within a version; one removed, renamed or changed in meaning raises it.
inline constexpr std::uint32_t report_json_version = 1;

// The envelope of format/json_document.h with "view": "comparison" or
// "fleet", and the tolerance the plateaus and the fleet rule use.
JsonObject report_envelope(const std::string& view, double tolerance_percent);

// What an input's machine file says of where it ran: "host", "cpu_model",
// "cpu", "date", "noise" and "disturbed" (its noise line says so); null
// without a machine file.
JsonObject machine_json(const std::optional<MachineFacts>& machine);

// The envelope with "view": "comparison", then "vantrel", the comparison
// of vantrel's runs (null when `vantrel` is), and "companions", one
// comparison per companion program among the inputs.
JsonObject report_object(const Comparison* vantrel, const std::vector<CompanionComparison>& companions,
                         double tolerance_percent);
