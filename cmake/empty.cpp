// Placeholder translation unit for a source folder that holds no file yet.
