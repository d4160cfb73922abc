#include "job_switches.h"

namespace {

const SwitchRule* FindRule(Job job, std::string_view name) {
    for (const SwitchRule& rule : kSwitchRules)
        if (rule.job == job && rule.name == name) return &rule;
    return nullptr;
}

}  // namespace

JobSwitches ReadJobSwitches(Job job, const std::vector<std::string>& arguments) {
    JobSwitches switches;
    bool valueGiven[std::size(kSwitchRules)] = {};
    for (size_t k = 2; k < arguments.size(); ++k) {
        const SwitchRule* rule = FindRule(job, arguments[k]);
        // -df's argument 2 is its folder; "-df -prompt" names none, and prompts.
        if (job == Job::DeleteFolder && k == 2) {
            if (rule && rule->flag) switches.*rule->flag = true;
        } else if (!rule) {
            switches.unknown.push_back(arguments[k]);
        } else if (rule->flag) {
            switches.*rule->flag = true;
        } else if (k + 1 < arguments.size()) {
            const size_t index = static_cast<size_t>(rule - kSwitchRules);
            if (!valueGiven[index]) switches.*rule->value = arguments[k + 1];
            valueGiven[index] = true;
            ++k;
        }
    }
    return switches;
}
