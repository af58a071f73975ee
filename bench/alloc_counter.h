#pragma once
// Counts heap allocations of the whole process: linking bench_alloc_counter replaces the global
// operator new and delete; benchmarks read the count before and after their loop.
namespace narvo::bench {

// Allocations (every operator new form) since the process started.
long long Allocations();

}  // namespace narvo::bench
