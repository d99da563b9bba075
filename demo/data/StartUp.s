// kiv demo: the first script the engine runs.
*start
\end
