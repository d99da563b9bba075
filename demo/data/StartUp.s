// kiv demo: the first script the engine runs, from its label "@@top".
@@top
\end
