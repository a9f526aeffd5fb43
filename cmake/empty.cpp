// Placeholder for a library folder that has no units yet.
