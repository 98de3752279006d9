# The groups of cases that both hosts reach (cross_host.sh runs one group a test).
set(ZOBRIX_CROSS_HOST_GROUPS usage_and_help information error_screens read_only listing rewrites
                             patch unicode_names)
